// Turns engine events into the pulse log's values.
#include "status/PulseLogLine.h"

#include "os/ErrorName.h"

namespace ostrel::status {

// Maps one engine event to the log's values: target and kind for each event, a lateness only for
// pulses, and the calls' duration only for pulses sent on the line. pulseLogLine() renders that
// record as text.
PulseLogRecord pulseLogRecord(const timing::EngineEvent& event, bool compensated) {
    using timing::EngineEventKind;
    PulseLogRecord record;
    record.at = event.target;
    record.kind = event.kind;
    const bool isPulse = event.kind == EngineEventKind::EdgePulse || event.kind == EngineEventKind::PreTriggerPulse;
    if (isPulse) {
        record.latenessNs = event.latenessNs(compensated);
        record.latenessOf = event.latenessIsCompletion(compensated) ? LatenessOf::Completion : LatenessOf::Entry;
        if (event.lineSent)
            record.ioctlNs = event.ioctlNs;
    }
    const bool missed = event.kind == EngineEventKind::EdgeMissed || event.kind == EngineEventKind::PreTriggerMissed;
    // An errno comes before a miss, so a miss with an error logs the errno's name. Events that are
    // neither, held pulses among them, read as ok.
    record.result = event.error != 0 ? os::errnoName(event.error)
                    : missed         ? std::string(kPulseLogMissed)
                                     : std::string(kPulseLogOk);
    return record;
}

std::string pulseLogLine(const timing::EngineEvent& event, bool compensated) {
    return pulseLogText(pulseLogRecord(event, compensated));
}

}  // namespace ostrel::status
