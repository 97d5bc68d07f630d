// The pulse log's CSV text read back into rows, in the columns that the writer
// takes from formats/PulseLogFormat: a damaged or foreign row is counted and
// skipped, a text that is no pulse log at all is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/UtcSample.h"

namespace ostrel::report {

enum class RowKind : std::uint8_t {
    Edge,              // "edge": a pulse at the turn of the second
    PreTrigger,        // "pretrig": a pulse 50 ms before it
    HeldEdge,          // "held-edge": an edge held back: the clock was not trusted
    HeldPreTrigger,    // "held-pretrig"
    MissedEdge,        // "missed-edge"
    MissedPreTrigger,  // "missed-pretrig"
    PortLost,          // "port-lost"
    Reopen,            // "reopen": one attempt to open the lost port again
    PortBack,          // "port-back"
    Done,              // "done": the run's count of edges has passed
    Message,           // "message": the time message after a second's pulse
};

struct LogRow {
    os::UtcSample at;  // the event's target, UTC
    RowKind kind;
    // Edge and pre-trigger: the lateness as written, signed, in ns; 0 for other kinds.
    std::int64_t latenessNs = 0;
    // Edge and pre-trigger: the lateness is the leading call's completion, else its entry.
    bool ofCompletion = false;
    // Edge and pre-trigger: the call failed (the result is an errno name such as "EIO").
    bool failed = false;
    // What the run asked for, in ns: none in a log of the six first columns.
    std::optional<std::int64_t> periodNs{};
    std::optional<std::int64_t> setWidthNs{};  // 0 for the instant pulse
    // A pulse sent with a width set: the width it had on the line.
    std::optional<std::int64_t> wireWidthNs{};
    // Message: its write's start after the pulse's target, and its result's word.
    std::optional<std::int64_t> messageNs{};
    // Missed rows: the places of the grid the row stands for.
    std::int64_t places = 1;
    // With a loopback: the echo after the target (none for no-echo), whether the
    // pulse was not seen on the wire, and its bound against UTC.
    std::optional<std::int64_t> echoNs{};
    bool noEcho = false;
    std::optional<std::int64_t> utcBoundNs{};
    std::string result{};
};

struct LogRead {
    std::vector<LogRow> rows;  // in the file's order
    std::int64_t skippedRows = 0;
    // Set when the text is not a pulse log: "<name>:<line>: not a pulse log (...)".
    std::optional<std::string> refusal;
};

// Reads the text of one day file. `name` names it in a refusal. The first line
// must be the log's header; a later header (files joined end to end) is passed
// over. Rows of every version are read: the six first columns alone, the later
// ones, and more columns than this version knows (passed over).
LogRead readPulseLog(std::string_view text, const std::string& name);

// The log's UTC time and the shorter forms a user types (status::parseUtcTimeText).
std::optional<os::UtcSample> parseUtcTime(std::string_view text);

}  // namespace ostrel::report
