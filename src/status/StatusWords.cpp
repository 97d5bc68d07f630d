// Counted nouns and joined parts for the status texts.
#include "status/StatusWords.h"

namespace ostrel::status {

std::string countText(std::uint64_t count, const std::string& singular, const std::string& plural) {
    return std::to_string(count) + ' ' + (count == 1 ? singular : plural);
}

std::string joinedText(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

}  // namespace ostrel::status
