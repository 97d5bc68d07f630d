// Words for a priority grant.
#include "status/PriorityGrantText.h"

namespace ostrel::status {

std::string priorityGrantText(const os::PriorityGrant& grant) {
    const std::string via = grant.viaRealtimeKit ? " via RealtimeKit" : "";
    switch (grant.kind) {
        case os::PriorityGrant::Kind::RealTime:
            return "real-time priority: granted" + via + " (SCHED_FIFO " + std::to_string(grant.value) + ")";
        case os::PriorityGrant::Kind::Nice:
            return "real-time priority: refused, pulses less exact (nice " + std::to_string(grant.value) + via + ")";
        case os::PriorityGrant::Kind::None:
            break;
    }
    return "real-time priority: refused, pulses less exact";
}

}  // namespace ostrel::status
