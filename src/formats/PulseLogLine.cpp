// Turns engine events into the pulse log's values.
#include "formats/PulseLogLine.h"

#include "text/ErrorName.h"

namespace ostrel::formats {

// Builds the row in the order a reader meets it: pulse measures first, then the place count, the
// result word, and the context's figures. An optional left unset becomes an empty field, so each
// condition below decides whether a column has a value at all.
PulseLogRecord pulseLogRecord(const timing::EngineEvent& event, const PulseLogContext& context) {
    using timing::EngineEventKind;
    PulseLogRecord record;
    record.at = event.target;
    record.kind = event.kind;
    const bool isPulse = event.kind == EngineEventKind::EdgePulse || event.kind == EngineEventKind::PreTriggerPulse;
    if (isPulse) {
        record.latenessNs = event.latenessNs(context.compensated);
        // The same compensated flag picks the number and its label, so the two agree. A pulse row
        // needs both, or readPulseLogText() refuses it.
        record.latenessOf =
            event.latenessIsCompletion(context.compensated) ? LatenessOf::Completion : LatenessOf::Entry;
        if (event.lineSent)
            record.ioctlNs = event.ioctlNs;
        // A width cut short by a stop is no width the line had.
        if (event.lineSent && event.setWidthNs > 0 && event.error == 0 && !event.widthCut)
            record.wireWidthNs = event.widthNs;
        record.learning = event.estimateLearning;
    }
    const bool missed = event.kind == EngineEventKind::EdgeMissed || event.kind == EngineEventKind::PreTriggerMissed;
    if (missed)
        record.places = static_cast<std::int64_t>(event.places);
    const bool noEcho = context.paired && !context.echoNs;
    // The first match wins: a failed call shows its errno's name even when its echo is absent too,
    // and a missed place is never called no-echo.
    record.result = event.error != 0 ? text::errnoName(event.error)
                    : missed         ? std::string(kPulseLogMissed)
                    : noEcho         ? std::string(kPulseLogNoEcho)
                                     : std::string(kPulseLogOk);
    // Set for every event, not only pulses. A period of 1000 ms becomes 1000000000, and a width of
    // 0 is written as 0 rather than left empty.
    record.periodNs = std::chrono::nanoseconds{context.period}.count();
    record.setWidthNs = std::chrono::nanoseconds{context.setWidth}.count();
    if (context.paired) {
        record.echoNs = context.echoNs;
        record.echoWidthNs = context.echoWidthNs;
    }
    // The echo counts by its size, so an early edge widens the bound as a late one does: an error
    // bound of 2000 and an echo of -300 give 2300.
    if (context.echoNs && context.clockErrorBoundNs)
        record.utcBoundNs = *context.clockErrorBoundNs + (*context.echoNs < 0 ? -*context.echoNs : *context.echoNs);
    return record;
}

std::string pulseLogLine(const timing::EngineEvent& event, const PulseLogContext& context) {
    return pulseLogText(pulseLogRecord(event, context));
}

// Period and width stay empty in these rows. Setting timeMessage also exempts the row from the
// reader's demand that a pulse have a lateness.
PulseLogRecord pulseLogMessageRecord(const message::MessageResult& result) {
    using message::MessageOutcome;
    PulseLogRecord record;
    record.at = result.target;
    record.timeMessage = true;
    switch (result.outcome) {
        case MessageOutcome::Sent:
            record.result = kPulseLogMessageSent;
            break;
        case MessageOutcome::Late:
            record.result = kPulseLogMessageLate;
            break;
        case MessageOutcome::Skipped:
            record.result = kPulseLogMessageSkipped;
            break;
        case MessageOutcome::WriteFailed:
            // Without an errno to name, the general failure word keeps the field filled, since
            // readResult() refuses an empty one.
            record.result = result.error != 0 ? text::errnoName(result.error) : std::string(kPulseLogMessageFailed);
            break;
        case MessageOutcome::SpeedRefused:
            record.result = kPulseLogMessageSpeedRefused;
            break;
    }
    // The other two outcomes leave message_ns empty instead of writing a number for a write that
    // has no start to report.
    if (result.outcome == MessageOutcome::Sent || result.outcome == MessageOutcome::Late ||
        result.outcome == MessageOutcome::WriteFailed)
        record.messageNs = result.messageNs;
    return record;
}

std::string pulseLogMessageLine(const message::MessageResult& result) {
    return pulseLogText(pulseLogMessageRecord(result));
}

}  // namespace ostrel::formats
