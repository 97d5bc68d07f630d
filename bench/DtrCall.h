// One DTR call as the benchmark records it: which way the line went and the
// CLOCK_REALTIME instants at which the call was entered and returned.
#pragma once

#include <time.h>

#include <chrono>
#include <span>
#include <vector>

namespace ostrel::bench {

struct DtrCall {
    timespec entered;
    timespec returned;
    bool asserted;  // true: DTR raised (TIOCMBIS); false: lowered, the pulse's edge
};

inline long long nanosecondsOf(const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// Each DTR-low call and the DTR-high call right after it: how far the width
// between their returns is from the one set.
inline std::vector<std::chrono::nanoseconds> widthErrors(std::span<const DtrCall> calls,
                                                         std::chrono::milliseconds width) {
    std::vector<std::chrono::nanoseconds> errors;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i)
        if (!calls[i].asserted && calls[i + 1].asserted)
            errors.emplace_back(nanosecondsOf(calls[i + 1].returned) - nanosecondsOf(calls[i].returned) -
                                std::chrono::nanoseconds{width}.count());
    return errors;
}

// The same pulses' DTR-high calls: how long after the DTR-low call's return
// plus the width each was entered. The width error is this plus the call's
// own duration, so the two tell an aim from a slow call.
inline std::vector<std::chrono::nanoseconds> trailingEntries(std::span<const DtrCall> calls,
                                                             std::chrono::milliseconds width) {
    std::vector<std::chrono::nanoseconds> entries;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i)
        if (!calls[i].asserted && calls[i + 1].asserted)
            entries.emplace_back(nanosecondsOf(calls[i + 1].entered) - nanosecondsOf(calls[i].returned) -
                                 std::chrono::nanoseconds{width}.count());
    return entries;
}

}  // namespace ostrel::bench
