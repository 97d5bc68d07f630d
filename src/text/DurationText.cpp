// Fixed-point durations: integer arithmetic, so that no figure rounds two ways.
#include "text/DurationText.h"

#include <cstdio>
#include <limits>

namespace ostrel::text {
namespace {

// Writes a count of nanoseconds as a decimal figure with its unit. microsecondsText,
// millisecondsText and durationText settle the unit, the decimals and the rounding and leave the
// arithmetic to fixedText, which rounds the magnitude to a whole number of last-decimal steps and
// only then splits it at the decimal point. countdownText stands apart: it takes whole seconds and
// names at most two units.
constexpr std::int64_t kNanosecondsPerMicrosecond = 1'000;
constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::int64_t kSecondsPerHour = 3'600;
constexpr int kMaxDecimals = 6;

// `nanoseconds` in `unitNs` with `decimals` decimals and the unit's name after it.
std::string fixedText(std::int64_t nanoseconds, std::int64_t unitNs, int decimals, Rounding rounding,
                      const char* unit) {
    // Decimals out of range are pulled in, -1 to 0 and 9 to 6, which keeps `scale` at 1'000'000 or
    // less.
    decimals = decimals < 0 ? 0 : (decimals > kMaxDecimals ? kMaxDecimals : decimals);
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // The step of the last decimal, in ns; below 1 ns the figure is exact.
    const std::int64_t step = unitNs / scale > 0 ? unitNs / scale : 1;
    nanoseconds = std::max(nanoseconds, -std::numeric_limits<std::int64_t>::max());  // a magnitude the type holds
    const std::int64_t magnitude = nanoseconds < 0 ? -nanoseconds : nanoseconds;
    std::int64_t steps = magnitude / step;
    const std::int64_t rest = magnitude % step;
    // Works on the magnitude, so halves go away from zero: -2'350 ns in µs with 1 decimal has step
    // 100, 23 steps and rest 50, becomes 24 steps and reads "-2.4 µs". Rounding before the split
    // lets a carry reach the whole part: 1'960 ns becomes 20 steps, "2.0 µs".
    if ((rounding == Rounding::Nearest && rest * 2 >= step) || (rounding == Rounding::Up && rest > 0))
        ++steps;
    const std::int64_t whole = steps / scale;
    const std::int64_t fraction = steps % scale;
    char buffer[48];
    // Without decimals there is no point to print. The other branch pads the fraction to its
    // width, so that 10001 steps at scale 100 read "100.01" and not "100.1".
    if (decimals == 0)
        std::snprintf(buffer, sizeof buffer, "%s%lld %s", nanoseconds < 0 && steps > 0 ? "-" : "",
                      static_cast<long long>(whole), unit);
    else
        std::snprintf(buffer, sizeof buffer, "%s%lld.%0*lld %s", nanoseconds < 0 && steps > 0 ? "-" : "",
                      static_cast<long long>(whole), decimals, static_cast<long long>(fraction), unit);
    return buffer;
}

}  // namespace

std::string microsecondsText(std::int64_t nanoseconds, int decimals, Rounding rounding) {
    return fixedText(nanoseconds, kNanosecondsPerMicrosecond, decimals, rounding, "µs");
}

std::string millisecondsText(std::int64_t nanoseconds, int decimals, Rounding rounding) {
    return fixedText(nanoseconds, kNanosecondsPerMillisecond, decimals, rounding, "ms");
}

std::string durationText(std::chrono::nanoseconds duration, DurationDetail detail) {
    const std::int64_t ns = std::max(duration.count(), -std::numeric_limits<std::int64_t>::max());
    const std::int64_t magnitude = ns < 0 ? -ns : ns;
    if (detail == DurationDetail::Figure)
        return magnitude < kNanosecondsPerMillisecond
                   ? fixedText(ns, kNanosecondsPerMicrosecond, 1, Rounding::Nearest, "µs")
                   : fixedText(ns, kNanosecondsPerMillisecond, 2, Rounding::Nearest, "ms");
    // Rounding down keeps a glance below its unit's limit: 999'999 ns reads "999 µs", not "1000
    // µs".
    if (magnitude < kNanosecondsPerMillisecond)
        return fixedText(ns, kNanosecondsPerMicrosecond, 0, Rounding::Down, "µs");
    if (magnitude < kNanosecondsPerSecond)
        return fixedText(ns, kNanosecondsPerMillisecond, 1, Rounding::Down, "ms");
    return fixedText(ns, kNanosecondsPerSecond, 1, Rounding::Down, "s");
}

std::string countdownText(std::int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    // From an hour up the odd seconds are dropped: 7'559 s is 2 h and 125 % 60 = 5 min, "2 h 5
    // min".
    if (seconds >= kSecondsPerHour)
        return std::to_string(seconds / kSecondsPerHour) + " h " +
               std::to_string(seconds / kSecondsPerMinute % kSecondsPerMinute) + " min";
    if (seconds >= kSecondsPerMinute)
        return std::to_string(seconds / kSecondsPerMinute) + " min " + std::to_string(seconds % kSecondsPerMinute) +
               " s";
    return std::to_string(seconds) + " s";
}

}  // namespace ostrel::text
