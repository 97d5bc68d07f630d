// One reading of the UTC system clock and the calendar fields derived from it.
#pragma once

#include <cstdint>

namespace ostrel::os {

struct UtcSample {
    std::int64_t seconds = 0;      // since the epoch, UTC
    std::int32_t nanoseconds = 0;  // 0 to 999'999'999

    // Cheap enough for the polling loop: one division.
    int milliseconds() const { return nanoseconds / 1'000'000; }

    // Nanoseconds since the epoch: comparisons and differences in one integer.
    std::int64_t totalNanoseconds() const { return seconds * kNanosecondsPerSecond + nanoseconds; }
    static UtcSample fromNanoseconds(std::int64_t total) {
        std::int64_t s = total / kNanosecondsPerSecond;
        std::int64_t ns = total % kNanosecondsPerSecond;
        if (ns < 0) {
            ns += kNanosecondsPerSecond;
            --s;
        }
        return {s, static_cast<std::int32_t>(ns)};
    }
    static constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
    static constexpr std::int64_t kNanosecondsPerMicrosecond = 1'000;

    // Derived only when the time is shown, never in front of a pulse.
    int hour() const { return static_cast<int>(secondOfDay() / 3600); }
    int minute() const { return static_cast<int>(secondOfDay() / 60 % 60); }
    int second() const { return static_cast<int>(secondOfDay() % 60); }
    // 23:59:59 UTC: the second that an inserted leap second repeats.
    bool isLastSecondOfDay() const { return secondOfDay() == kSecondsPerDay - 1; }
    static constexpr std::int64_t kSecondsPerDay = 86'400;

    bool operator==(const UtcSample&) const = default;

private:
    std::int64_t secondOfDay() const {
        const std::int64_t s = seconds % kSecondsPerDay;
        return s < 0 ? s + kSecondsPerDay : s;
    }
};

}  // namespace ostrel::os
