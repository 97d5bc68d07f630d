// Formats engine events as pulse log lines.
#include "timing/PulseLogLine.h"

#include "os/ErrorName.h"
#include "os/UtcText.h"

namespace ostrel::timing {

// Returns string literals, so the pointer stays valid and the caller frees nothing.
const char* pulseLogKind(EngineEventKind kind) {
    switch (kind) {
        case EngineEventKind::EdgePulse:
            return "edge";
        case EngineEventKind::PreTriggerPulse:
            return "pretrig";
        case EngineEventKind::EdgeMissed:
            return "missed-edge";
        case EngineEventKind::PreTriggerMissed:
            return "missed-pretrig";
        case EngineEventKind::EdgeHeld:
            return "held-edge";
        case EngineEventKind::PreTriggerHeld:
            return "held-pretrig";
        case EngineEventKind::PortLost:
            return "port-lost";
        case EngineEventKind::PortReopenFailed:
            return "reopen";
        case EngineEventKind::PortBack:
            return "port-back";
        case EngineEventKind::ScheduleDone:
            return "done";
    }
    // Reached only by a value that matches no case above.
    return "unknown";
}

// Fields that do not apply stay empty but keep their commas, so columns never shift: a missed edge
// without an error ends in "missed-edge,,,,ok".
std::string pulseLogLine(const EngineEvent& event, bool compensated) {
    const bool isPulse = event.kind == EngineEventKind::EdgePulse || event.kind == EngineEventKind::PreTriggerPulse;
    std::string lateness;
    std::string latenessOf;
    std::string ioctl;
    if (isPulse) {
        // With compensation the loop enters the call early by the estimated delay, so entry
        // lateness would mostly show that lead; completion is what should meet the target.
        const bool ofCompletion = compensated && event.dtrSent;
        lateness = std::to_string(ofCompletion ? event.completionLatenessNs() : event.entryLatenessNs);
        latenessOf = ofCompletion ? "completion" : "entry";
        // Left blank rather than 0, which would read as a measured duration.
        if (event.dtrSent) {
            ioctl = std::to_string(event.ioctlNs);
        }
    }
    const std::string result = event.error == 0 ? std::string("ok") : os::errnoName(event.error);
    // Port events published by the loop carry the moment they were noticed as their target, not a
    // place on the grid.
    return os::utcTimestampText(event.target) + ',' + pulseLogKind(event.kind) + ',' + lateness + ',' + latenessOf +
           ',' + ioctl + ',' + result;
}

}  // namespace ostrel::timing
