// Formats the time display.
#include "timing/TimeText.h"

#include <cstdio>

namespace ostrel::timing {

void formatTimeText(const platform::UtcSample& sample, std::string& text) {
    char buffer[32];
    // Truncated, not rounded: rounding 995 ms would read ".100" or carry into the seconds.
    const int length = std::snprintf(buffer, sizeof buffer, "%d:%d:%d.%02d", sample.hour(), sample.minute(),
                                     sample.second(), sample.milliseconds() / 10);
    text.assign(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace ostrel::timing
