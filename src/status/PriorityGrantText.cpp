// Words for a priority grant.
#include "status/PriorityGrantText.h"

#include "status/StatusWords.h"

namespace ostrel::status {

// Words the grant by its kind: real time reads as granted with the SCHED_FIFO value, nice as
// refused with the nice value, and None leaves the switch for the bare refusal. RealtimeKit is
// named before the bracket when granted, inside it for nice.
std::string priorityGrantText(const os::PriorityGrant& grant) {
    const std::string via = grant.viaRealtimeKit ? " via RealtimeKit" : "";
    switch (grant.kind) {
        case os::PriorityGrant::Kind::RealTime:
            return std::string(kPriorityTopic) + kPriorityGranted + via + " (SCHED_FIFO " +
                   std::to_string(grant.value) + ")";
        case os::PriorityGrant::Kind::Nice:
            return std::string(kPriorityTopic) + kPriorityRefused + " (nice " + std::to_string(grant.value) + via + ")";
        case os::PriorityGrant::Kind::None:
            break;
    }
    return std::string(kPriorityTopic) + kPriorityRefused;
}

}  // namespace ostrel::status
