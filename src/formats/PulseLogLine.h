// One line of the CSV pulse log for each engine event, in the columns of
// formats/PulseLogFormat.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/PulseLogFormat.h"
#include "message/MessageLoop.h"
#include "timing/EngineEvent.h"

namespace ostrel::formats {

// The first line of every pulse log file.
inline const std::string kPulseLogHeader = pulseLogHeaderText();

// What the run asked for when the event came: each row says it beside what happened.
struct PulseLogContext {
    // The lateness is the leading call's completion (port-delay compensation on)
    // when a line pulse was sent.
    bool compensated = true;
    std::chrono::milliseconds period{1000};
    std::chrono::milliseconds setWidth{0};  // 0: the instant pulse
    // With a loopback, for a pulse sent: its echo (none: no-echo), and the
    // kernel's error bound at it while its clock is synchronized.
    bool paired = false;
    std::optional<std::int64_t> echoNs{};
    std::optional<std::int64_t> clockErrorBoundNs{};
    std::optional<std::int64_t> echoWidthNs{};  // both edges' echoes came back: the width between them
};

// The event as the log's values.
PulseLogRecord pulseLogRecord(const timing::EngineEvent& event, const PulseLogContext& context);

// "2026-12-15T08:30:01.000000Z,edge,2345,completion,41000,ok,1000000000,0,", without a line end.
std::string pulseLogLine(const timing::EngineEvent& event, const PulseLogContext& context);

// A time message's row: at its pulse's target, kind "message", the result's
// word ("message-late", or for a failed write its errno's name) and message_ns.
PulseLogRecord pulseLogMessageRecord(const message::MessageResult& result);
std::string pulseLogMessageLine(const message::MessageResult& result);

}  // namespace ostrel::formats
