// Formats the time display.
#include "status/TimeText.h"

#include <cstdio>

namespace ostrel::status {
namespace {

constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;
constexpr int kLastSecond = 59;

bool isLastSecondOfDay(const os::UtcSample& sample) {
    return sample.hour() == kLastHour && sample.minute() == kLastMinute && sample.second() == kLastSecond;
}

}  // namespace

void formatTimeText(const os::UtcSample& sample, std::string& text, bool leapSecond) {
    const int second = leapSecond && isLastSecondOfDay(sample) ? kLastSecond + 1 : sample.second();
    char buffer[32];
    // Truncated, not rounded: rounding 995 ms would read ".100" or carry into the seconds.
    const int length = std::snprintf(buffer, sizeof buffer, "%d:%d:%d.%02d", sample.hour(), sample.minute(), second,
                                     sample.milliseconds() / 10);
    text.assign(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace ostrel::status
