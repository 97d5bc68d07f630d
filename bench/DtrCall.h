// One DTR call as the benchmark records it: which way the line went and the
// CLOCK_REALTIME instants at which the call was entered and returned.
#pragma once

#include <time.h>

namespace ostrel::bench {

struct DtrCall {
    timespec entered;
    timespec returned;
    bool asserted;  // true: DTR raised (TIOCMBIS); false: lowered, the pulse's edge
};

inline long long nanosecondsOf(const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

}  // namespace ostrel::bench
