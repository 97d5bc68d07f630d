// The pulse log's CSV format, for the writer (PulseLogLine) and the reader (the
// report) alike: the word of each kind, the result words, and the columns in
// the file's order, each with how it is written and read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/UtcSample.h"
#include "timing/EngineEvent.h"

namespace ostrel::formats {

// The kind column's word for each engine event. The switch names every kind
// (the compiler checks it), so every event the engine reports has a word.
constexpr const char* pulseLogKindWord(timing::EngineEventKind kind) {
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
    return nullptr;
}

struct PulseLogKind {
    timing::EngineEventKind kind;
    std::string_view word;
};

namespace detail {
constexpr std::size_t kUnderlyingKinds = 256;  // every value of the kind's std::uint8_t
constexpr std::size_t countKindWords() {
    std::size_t count = 0;
    for (std::size_t value = 0; value < kUnderlyingKinds; ++value)
        count += pulseLogKindWord(static_cast<timing::EngineEventKind>(value)) != nullptr ? 1 : 0;
    return count;
}
}  // namespace detail

// Every kind the log writes, with its word, in the kind's order.
inline constexpr auto kPulseLogKinds = [] {
    std::array<PulseLogKind, detail::countKindWords()> kinds{};
    std::size_t at = 0;
    for (std::size_t value = 0; value < detail::kUnderlyingKinds; ++value) {
        const auto kind = static_cast<timing::EngineEventKind>(value);
        if (const char* word = pulseLogKindWord(kind))
            kinds[at++] = {kind, word};
    }
    return kinds;
}();

// The kind whose word is `word`; none for a word the log does not write.
std::optional<timing::EngineEventKind> pulseLogKindOf(std::string_view word);

// The result column: "ok", "missed" for a pulse not sent because its time had
// passed, "no-echo" for one sent that the loopback did not see, or the errno's
// name of a failed call ("EIO").
inline constexpr std::string_view kPulseLogOk = "ok";
inline constexpr std::string_view kPulseLogMissed = "missed";
// A time message's kind, and its results.
inline constexpr std::string_view kPulseLogMessageKind = "message";
inline constexpr std::string_view kPulseLogMessageSent = "message-sent";
inline constexpr std::string_view kPulseLogMessageLate = "message-late";
inline constexpr std::string_view kPulseLogMessageSkipped = "message-skipped";
inline constexpr std::string_view kPulseLogMessageFailed = "message-failed";
inline constexpr std::string_view kPulseLogMessageSpeedRefused = "message-speed-refused";
// A pulse sent with the loopback on that did not come back on the wire within its window.
inline constexpr std::string_view kPulseLogNoEcho = "no-echo";
// Whether a result word is an errno's name: "E" and capitals or digits.
bool isPulseLogErrnoName(std::string_view word);

// Which of the two measures lateness_ns holds.
enum class LatenessOf : std::uint8_t { None, Completion, Entry };

// One row of the log as values: what the writer writes and the reader reads back.
// An empty field is an empty optional.
struct PulseLogRecord {
    os::UtcSample at;  // the event's target, UTC, written to the microsecond
    timing::EngineEventKind kind = timing::EngineEventKind::EdgePulse;
    std::optional<std::int64_t> latenessNs;
    LatenessOf latenessOf = LatenessOf::None;
    std::optional<std::int64_t> ioctlNs;
    std::string result;
    // The three below are none in a log of six columns; the width on the wire
    // also for a row without a pulse sent with a width set.
    std::optional<std::int64_t> periodNs;
    std::optional<std::int64_t> setWidthNs;
    std::optional<std::int64_t> wireWidthNs;
    // A time message's row (kind "message", `kind` left as EdgePulse): its
    // write's start minus the pulse's target; none in older logs and other rows.
    bool timeMessage = false;
    std::optional<std::int64_t> messageNs;
    // Pulses: whether the aim was still learning the port's delay; none in older logs.
    std::optional<bool> learning;
    // Missed rows: how many places of the grid the row stands for, from its time
    // on, one period apart; none (one place) in older logs and other rows.
    std::optional<std::int64_t> places;
    // With a loopback: the echo's time minus the target, none for no-echo; and the
    // bound of the edge against UTC, the kernel's error bound and the echo's size.
    std::optional<std::int64_t> echoNs;
    std::optional<std::int64_t> utcBoundNs;
    // With a loopback, a pulse with a width whose both edges came back: the width
    // on the wire, from the leading edge's echo to the trailing one's.
    std::optional<std::int64_t> echoWidthNs;

    bool operator==(const PulseLogRecord&) const = default;
};

// The columns are a table in PulseLogFormat.cpp, in the file's order: each its
// name, how its field is written from a record and read into one. A column
// added later goes at the end, so that scripts reading the earlier ones by
// their place keep working, and the reader takes a row with fewer fields (an
// older log: the six of utc_time to result at least) or more (a newer one). A
// new column is one field here, one row of the table and its value in
// PulseLogLine's pulseLogRecord().

// The header line: every column's name, comma-separated.
std::string pulseLogHeaderText();
// The start of every version's header, "utc_time,kind,lateness_ns".
inline constexpr std::string_view kPulseLogHeaderStart = "utc_time,kind,lateness_ns";

// The record as one line, without its line end.
std::string pulseLogText(const PulseLogRecord& record);

// The line read back; none when a field cannot be its column's (a time outside
// the years of status/UtcTimeText, a duration beyond a day either way) or a
// pulse lacks its lateness. Fields past the last column known here are passed over.
std::optional<PulseLogRecord> readPulseLogText(std::string_view line);

}  // namespace ostrel::formats
