// Words for a priority grant.
#include "platform/PriorityGrantText.h"

namespace ostrel::platform {

// Words a grant as one line. A RealTime grant of value 10 through RealtimeKit gives "real-time
// priority: granted via RealtimeKit (SCHED_FIFO 10)".
std::string priorityGrantText(const PriorityGrant& grant) {
    const std::string via = grant.viaRealtimeKit ? " via RealtimeKit" : "";
    switch (grant.kind) {
    case PriorityGrant::Kind::RealTime:
        return "real-time priority: granted" + via + " (SCHED_FIFO " + std::to_string(grant.value) + ")";
    case PriorityGrant::Kind::Nice:
        return "real-time priority: refused, pulses less exact (nice " + std::to_string(grant.value) + via + ")";
    case PriorityGrant::Kind::None:
        break;
    }
    // None arrives here through its break, so the text carries neither value nor route.
    return "real-time priority: refused, pulses less exact";
}

}  // namespace ostrel::platform
