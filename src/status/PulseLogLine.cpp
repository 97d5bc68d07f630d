// Formats engine events as pulse log lines.
#include "status/PulseLogLine.h"

#include "os/ErrorName.h"
#include "os/UtcText.h"

namespace ostrel::status {

// Turns an event into one row of six comma-separated columns, with pulseLogKind giving the fixed
// word for the kind column. Columns that do not apply stay empty but keep their commas, so the
// rows line up with kPulseLogHeader. A kind outside the enumerators falls out of the switch and
// reads "unknown".
const char* pulseLogKind(timing::EngineEventKind kind) {
    switch (kind) {
        case timing::EngineEventKind::EdgePulse:
            return "edge";
        case timing::EngineEventKind::PreTriggerPulse:
            return "pretrig";
        case timing::EngineEventKind::EdgeMissed:
            return "missed-edge";
        case timing::EngineEventKind::PreTriggerMissed:
            return "missed-pretrig";
        case timing::EngineEventKind::EdgeHeld:
            return "held-edge";
        case timing::EngineEventKind::PreTriggerHeld:
            return "held-pretrig";
        case timing::EngineEventKind::PortLost:
            return "port-lost";
        case timing::EngineEventKind::PortReopenFailed:
            return "reopen";
        case timing::EngineEventKind::PortBack:
            return "port-back";
        case timing::EngineEventKind::ScheduleDone:
            return "done";
    }
    return "unknown";
}

std::string pulseLogLine(const timing::EngineEvent& event, bool compensated) {
    const bool isPulse =
        event.kind == timing::EngineEventKind::EdgePulse || event.kind == timing::EngineEventKind::PreTriggerPulse;
    std::string lateness;
    std::string latenessOf;
    std::string ioctl;
    if (isPulse) {
        lateness = std::to_string(event.latenessNs(compensated));
        latenessOf = event.latenessIsCompletion(compensated) ? "completion" : "entry";
        // A pulse of sounds alone has a lateness but made no line calls, so its ioctl column stays
        // empty rather than showing a number.
        if (event.lineSent) {
            ioctl = std::to_string(event.ioctlNs);
        }
    }
    const bool missed =
        event.kind == timing::EngineEventKind::EdgeMissed || event.kind == timing::EngineEventKind::PreTriggerMissed;
    // An error takes precedence: the errno's name is written whenever one is set, and "missed" or
    // "ok" only when it is zero.
    const std::string result = event.error != 0 ? os::errnoName(event.error) : missed ? "missed" : "ok";
    // A missed edge without an error gives the time, then "missed-edge,,,,missed": the three pulse
    // columns are empty between their commas.
    return os::utcTimestampText(event.target) + ',' + pulseLogKind(event.kind) + ',' + lateness + ',' + latenessOf +
           ',' + ioctl + ',' + result;
}

}  // namespace ostrel::status
