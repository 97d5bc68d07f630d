// The times the report can count in: those whose nanoseconds since the epoch a
// 64-bit integer holds, from 1677-09-22 to 2262-04-11 (midnight, both included);
// and the order of any two times, whatever their value.
#pragma once

#include <chrono>
#include <cstdint>

#include "os/UtcSample.h"

namespace ostrel::report {

inline constexpr std::int64_t kEarliestCountableSecond =
    std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{1677} / 9 / 22}}.time_since_epoch().count();
inline constexpr std::int64_t kLatestCountableSecond =
    std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{2262} / 4 / 11}}.time_since_epoch().count();

inline constexpr bool isCountable(const os::UtcSample& at) {
    return at.seconds >= kEarliestCountableSecond &&
           (at.seconds < kLatestCountableSecond || at == os::UtcSample{kLatestCountableSecond, 0});
}

// `at` moved into the countable times: their first or their last moment.
inline constexpr os::UtcSample countable(const os::UtcSample& at) {
    if (at.seconds < kEarliestCountableSecond)
        return {kEarliestCountableSecond, 0};
    if (at.seconds >= kLatestCountableSecond)
        return {kLatestCountableSecond, 0};
    return at;
}

// Compared in seconds, then nanoseconds: never through a sum that could overflow.
inline constexpr bool isEarlier(const os::UtcSample& a, const os::UtcSample& b) {
    return a.seconds < b.seconds || (a.seconds == b.seconds && a.nanoseconds < b.nanoseconds);
}

// The seconds from `from` to `to` as a double; exact to the nanosecond for any two
// countable times a day apart, and finite for any two times at all.
inline double secondsBetween(const os::UtcSample& from, const os::UtcSample& to) {
    return (static_cast<double>(to.seconds) - static_cast<double>(from.seconds)) +
           (to.nanoseconds - from.nanoseconds) * 1e-9;
}

}  // namespace ostrel::report
