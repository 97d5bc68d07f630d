// Lateness in words: the sign becomes "after" or "before", never a minus.
#include "status/LatenessWords.h"

#include "text/DurationText.h"

namespace ostrel::status {
namespace {

constexpr std::int64_t kOnTimeBelowNs = 50;           // what rounds to "0.0 µs" is on time
constexpr std::int64_t kMillisecondFromNs = 999'950;  // what rounds to "1000.0 µs" is shown as ms

}  // namespace

std::string latenessWords(std::int64_t latenessNs) {
    const std::int64_t magnitude = latenessNs < 0 ? -latenessNs : latenessNs;
    if (magnitude < kOnTimeBelowNs)
        return "on time";
    const std::string amount =
        magnitude < kMillisecondFromNs ? text::microsecondsText(magnitude, 1) : text::millisecondsText(magnitude, 1);
    return amount + (latenessNs < 0 ? " before" : " after");
}

}  // namespace ostrel::status
