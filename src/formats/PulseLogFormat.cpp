// The pulse log's columns: one row each, its name, its writer and its reader.
#include "formats/PulseLogFormat.h"

#include <charconv>
#include <iterator>

#include "status/UtcTimeText.h"
#include "text/UtcText.h"

namespace ostrel::formats {
namespace {

// One column: its header name, its field written from a record, and its field
// read into one; `read` returns false for a field the column cannot hold.
struct PulseLogColumn {
    std::string_view name;
    void (*write)(const PulseLogRecord& record, std::string& out);
    bool (*read)(std::string_view field, PulseLogRecord& record);
};

// The columns every version of the log has written: utc_time to result.
constexpr std::size_t kFirstColumns = 6;

bool readNumber(std::string_view text, std::int64_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// A lateness, a call's time, a period or a width beyond a day is no pulse's: the
// bound keeps every sum and difference of them and of the log's times inside 64 bits.
constexpr std::int64_t kMaxDurationNs = 86'400LL * 1'000'000'000;

// A column of nanoseconds that may be empty.
template <std::optional<std::int64_t> PulseLogRecord::*field>
void writeCount(const PulseLogRecord& record, std::string& out) {
    if (const std::optional<std::int64_t>& value = record.*field)
        out += std::to_string(*value);
}

template <std::optional<std::int64_t> PulseLogRecord::*field>
bool readCount(std::string_view text, PulseLogRecord& record) {
    if (text.empty())
        return true;
    std::int64_t value = 0;
    if (!readNumber(text, value) || value < -kMaxDurationNs || value > kMaxDurationNs)
        return false;
    record.*field = value;
    return true;
}

void writeTime(const PulseLogRecord& record, std::string& out) { out += text::utcTimestampText(record.at); }

bool readTime(std::string_view text, PulseLogRecord& record) {
    const std::optional<os::UtcSample> at = status::parseUtcTimeText(text);
    if (!at || text.back() != 'Z')
        return false;
    record.at = *at;
    return true;
}

void writeKind(const PulseLogRecord& record, std::string& out) {
    out += record.timeMessage ? kPulseLogMessageKind : pulseLogKindWord(record.kind);
}

bool readKind(std::string_view text, PulseLogRecord& record) {
    record.timeMessage = text == kPulseLogMessageKind;
    if (record.timeMessage)
        return true;
    const std::optional<timing::EngineEventKind> kind = pulseLogKindOf(text);
    if (kind)
        record.kind = *kind;
    return kind.has_value();
}

void writeLearning(const PulseLogRecord& record, std::string& out) {
    if (record.learning)
        out += *record.learning ? '1' : '0';
}

bool readLearning(std::string_view text, PulseLogRecord& record) {
    if (text.empty())
        return true;
    if (text != "0" && text != "1")
        return false;
    record.learning = text == "1";
    return true;
}

// A count of places: at least one, and no more than a day of 50 pulses a second
// stands for many times over.
constexpr std::int64_t kMaxPlaces = std::int64_t{1} << 40;

bool readPlaces(std::string_view text, PulseLogRecord& record) {
    if (text.empty())
        return true;
    std::int64_t value = 0;
    if (!readNumber(text, value) || value < 1 || value > kMaxPlaces)
        return false;
    record.places = value;
    return true;
}

constexpr std::string_view kCompletion = "completion";
constexpr std::string_view kEntry = "entry";

void writeLatenessOf(const PulseLogRecord& record, std::string& out) {
    if (record.latenessOf != LatenessOf::None)
        out += record.latenessOf == LatenessOf::Completion ? kCompletion : kEntry;
}

bool readLatenessOf(std::string_view text, PulseLogRecord& record) {
    record.latenessOf = text == kCompletion ? LatenessOf::Completion
                        : text == kEntry    ? LatenessOf::Entry
                                            : LatenessOf::None;
    return text.empty() || record.latenessOf != LatenessOf::None;
}

void writeResult(const PulseLogRecord& record, std::string& out) { out += record.result; }

// Any word: an older log wrote other words for a miss, a newer one may write new ones.
bool readResult(std::string_view text, PulseLogRecord& record) {
    record.result = text;
    return !text.empty();
}

//   utc_time       the event's target, UTC, to the microsecond
//   kind           pulseLogKindWord()
//   lateness_ns    pulses only: the DTR-low call's completion after the target
//                  when compensated and a line pulse was sent, else its entry
//                  (or the sounds' firing, without a port)
//   lateness_of    which of the two lateness_ns holds: "completion" or "entry"
//   ioctl_ns       both line calls, for a pulse sent on a port
//   result         kPulseLogOk, kPulseLogMissed or an errno's name
//   period_ns      the schedule's period when the row was written
//   set_width_ns   the pulse width asked for, 0 for the instant pulse
//   wire_width_ns  a pulse sent on a port with a width set: the width it had,
//                  from the leading call's completion to the trailing one's
//   message_ns     a time message: its write's start after the pulse's target
//   learning       pulses: 1 while the aim was still learning the port's delay, else 0
//   places         missed rows: the places of the grid the row stands for
//   echo_ns        with a loopback, a pulse sent: when its edge came back on the
//                  input, after the target (the input's interrupt latency in
//                  it: an upper bound of the edge's lateness); empty: no echo
//   utc_bound_ns   with a loopback and the kernel's clock synchronized: how far
//                  the edge can be from UTC, the kernel's error bound plus the
//                  echo's size
//   echo_width_ns  with a loopback, a pulse with a width whose both edges came
//                  back: from the leading edge's echo to the trailing one's
constexpr PulseLogColumn kColumns[] = {
    {"utc_time", writeTime, readTime},
    {"kind", writeKind, readKind},
    {"lateness_ns", writeCount<&PulseLogRecord::latenessNs>, readCount<&PulseLogRecord::latenessNs>},
    {"lateness_of", writeLatenessOf, readLatenessOf},
    {"ioctl_ns", writeCount<&PulseLogRecord::ioctlNs>, readCount<&PulseLogRecord::ioctlNs>},
    {"result", writeResult, readResult},
    {"period_ns", writeCount<&PulseLogRecord::periodNs>, readCount<&PulseLogRecord::periodNs>},
    {"set_width_ns", writeCount<&PulseLogRecord::setWidthNs>, readCount<&PulseLogRecord::setWidthNs>},
    {"wire_width_ns", writeCount<&PulseLogRecord::wireWidthNs>, readCount<&PulseLogRecord::wireWidthNs>},
    {"message_ns", writeCount<&PulseLogRecord::messageNs>, readCount<&PulseLogRecord::messageNs>},
    {"learning", writeLearning, readLearning},
    {"places", writeCount<&PulseLogRecord::places>, readPlaces},
    {"echo_ns", writeCount<&PulseLogRecord::echoNs>, readCount<&PulseLogRecord::echoNs>},
    {"utc_bound_ns", writeCount<&PulseLogRecord::utcBoundNs>, readCount<&PulseLogRecord::utcBoundNs>},
    {"echo_width_ns", writeCount<&PulseLogRecord::echoWidthNs>, readCount<&PulseLogRecord::echoWidthNs>},
};
static_assert(std::size(kColumns) >= kFirstColumns);

bool isPulse(timing::EngineEventKind kind) {
    return kind == timing::EngineEventKind::EdgePulse || kind == timing::EngineEventKind::PreTriggerPulse;
}

}  // namespace

std::optional<timing::EngineEventKind> pulseLogKindOf(std::string_view word) {
    for (const PulseLogKind& kind : kPulseLogKinds) {
        if (kind.word == word)
            return kind.kind;
    }
    return std::nullopt;
}

bool isPulseLogErrnoName(std::string_view word) {
    if (word.size() < 2 || word[0] != 'E')
        return false;
    for (const char c : word) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

std::string pulseLogHeaderText() {
    std::string header;
    for (const PulseLogColumn& column : kColumns) {
        if (!header.empty())
            header += ',';
        header += column.name;
    }
    return header;
}

std::string pulseLogText(const PulseLogRecord& record) {
    std::string line;
    for (const PulseLogColumn& column : kColumns) {
        if (&column != kColumns)
            line += ',';
        column.write(record, line);
    }
    return line;
}

std::optional<PulseLogRecord> readPulseLogText(std::string_view line) {
    PulseLogRecord record;
    std::size_t column = 0;
    std::size_t start = 0;
    for (; column < std::size(kColumns); ++column) {
        const std::size_t comma = line.find(',', start);
        const std::string_view field = line.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (!kColumns[column].read(field, record))
            return std::nullopt;
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (column + 1 < kFirstColumns)
        return std::nullopt;
    if (!record.timeMessage && isPulse(record.kind) && (!record.latenessNs || record.latenessOf == LatenessOf::None))
        return std::nullopt;
    return record;
}

}  // namespace ostrel::formats
