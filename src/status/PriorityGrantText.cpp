// Words for a priority grant.
#include "status/PriorityGrantText.h"

#include "status/StatusWords.h"
#include "text/PriorityGrantName.h"

namespace ostrel::status {

// Chooses the line by the grant's kind: real time reads as granted, while a nice value, given as
// the fallback taken, and no grant at all both read as refused.
std::string priorityGrantText(const os::PriorityGrant& grant) {
    const std::string via = grant.viaRealtimeKit ? " via RealtimeKit" : "";
    switch (grant.kind) {
        case os::PriorityGrant::Kind::RealTime:
            return std::string(kPriorityTopic) + kPriorityGranted + via + " (" + text::priorityGrantName(grant) + ")";
        case os::PriorityGrant::Kind::Nice:
            return std::string(kPriorityTopic) + kPriorityRefused + " (" + text::priorityGrantName(grant) + via + ")";
        case os::PriorityGrant::Kind::None:
            // Falls out to the bare refusal below, which names neither a value nor RealtimeKit.
            break;
    }
    return std::string(kPriorityTopic) + kPriorityRefused;
}

}  // namespace ostrel::status
