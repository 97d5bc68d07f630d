// Lateness in words: the sign becomes "after" or "before", never a minus.
#include "status/LatenessWords.h"

#include <cstdio>

namespace ostrel::status {
namespace {

constexpr std::int64_t kNanosecondsPerTenthMicrosecond = 100;
constexpr std::int64_t kNanosecondsPerTenthMillisecond = 100'000;
constexpr std::int64_t kMillisecondFromNs = 999'950;  // what rounds to "1000.0 µs" is shown as ms

std::string tenthsText(std::int64_t magnitude, std::int64_t unitTenth, const char* unit) {
    const std::int64_t tenths = (magnitude + unitTenth / 2) / unitTenth;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld.%lld %s", static_cast<long long>(tenths / 10),
                  static_cast<long long>(tenths % 10), unit);
    return buffer;
}

}  // namespace

std::string latenessWords(std::int64_t latenessNs) {
    const std::int64_t magnitude = latenessNs < 0 ? -latenessNs : latenessNs;
    if (magnitude < kNanosecondsPerTenthMicrosecond / 2)
        return "on time";
    const std::string amount = magnitude < kMillisecondFromNs
                                   ? tenthsText(magnitude, kNanosecondsPerTenthMicrosecond, "µs")
                                   : tenthsText(magnitude, kNanosecondsPerTenthMillisecond, "ms");
    return amount + (latenessNs < 0 ? " before" : " after");
}

}  // namespace ostrel::status
