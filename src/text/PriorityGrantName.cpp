// The words of a priority grant.
#include "text/PriorityGrantName.h"

namespace ostrel::text {

// Words a priority grant by its kind, with the value after it for RealTime and Nice; None leaves
// the switch and reads "normal priority", its value unused.
std::string priorityGrantName(const os::PriorityGrant& grant) {
    switch (grant.kind) {
        case os::PriorityGrant::Kind::RealTime:
            return "SCHED_FIFO " + std::to_string(grant.value);
        case os::PriorityGrant::Kind::Nice:
            return "nice " + std::to_string(grant.value);
        case os::PriorityGrant::Kind::None:
            break;
    }
    return "normal priority";
}

}  // namespace ostrel::text
