// Counted nouns for the status texts.
#include "status/StatusWords.h"

namespace ostrel::status {

std::string countText(std::uint64_t count, const std::string& singular, const std::string& plural) {
    return std::to_string(count) + ' ' + (count == 1 ? singular : plural);
}

}  // namespace ostrel::status
