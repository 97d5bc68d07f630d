// Parses pulse log lines field by field, without locale or streams.
#include "report/PulseLogRows.h"

#include <charconv>
#include <chrono>

namespace ostrel::report {
namespace {

// Turns the log's text into rows: readPulseLog cuts it into lines, insists on a header first and
// hands the other lines to readRow, which splits and checks the fields. A row that fails is only
// counted, while a wrong first line refuses the whole text. The digit and separator readers share
// a position that they advance only on success, so parseUtcTime can chain them and stop at the
// first mismatch.
constexpr std::string_view kHeaderStart = "utc_time,kind,lateness_ns";
constexpr int kFieldCount = 6;

struct KindName {
    std::string_view name;
    RowKind kind;
};
constexpr KindName kKinds[] = {
    {"edge", RowKind::Edge},
    {"pretrig", RowKind::PreTrigger},
    {"held-edge", RowKind::HeldEdge},
    {"missed-edge", RowKind::MissedEdge},
    {"missed-pretrig", RowKind::MissedPreTrigger},
    {"port-lost", RowKind::PortLost},
    {"reopen", RowKind::Reopen},
    {"port-back", RowKind::PortBack},
};

// The number has to fill the whole field: from_chars stops at the first foreign character, so
// "12x" fails on stop == end, and a value too wide for 64 bits fails on error. A minus sign is
// accepted, a plus sign is not.
bool readNumber(std::string_view text, std::int64_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// `digits` decimal digits at `position`, moved past them.
bool readDigits(std::string_view text, std::size_t& position, int digits, int& value) {
    if (position + digits > text.size())
        return false;
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = text[position + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    position += digits;
    return true;
}

// `allowed` is a set of characters, not a word: "T " accepts either a T or a space.
bool readSeparator(std::string_view text, std::size_t& position, std::string_view allowed) {
    if (position >= text.size() || allowed.find(text[position]) == std::string_view::npos)
        return false;
    ++position;
    return true;
}

// The log writes "E" and capitals for an errno's name; any other word (a word for
// a miss, a future one) is no failure.
bool isErrnoName(std::string_view word) {
    // "EIO" and "E2BIG" pass; a lone "E" is too short, and "Early" fails in the loop on its small
    // letters.
    if (word.size() < 2 || word[0] != 'E')
        return false;
    for (const char c : word) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

std::optional<LogRow> readRow(std::string_view line) {
    std::string_view fields[kFieldCount];
    int count = 0;
    std::size_t start = 0;
    // The result is always the last field: anything between is kept out of the first five.
    for (; count < kFieldCount - 1; ++count) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos)
            return std::nullopt;
        fields[count] = line.substr(start, comma - start);
        start = comma + 1;
    }
    // Searching from the end tolerates extra commas: in "t,edge,5,entry,x,y,EIO" the first five
    // fields end at x, the result is EIO, and y is dropped.
    const std::size_t lastComma = line.rfind(',');
    fields[kFieldCount - 1] = line.substr(lastComma + 1);
    if (fields[kFieldCount - 1].empty() || lastComma + 1 < start)
        return std::nullopt;

    LogRow row{};
    const std::optional<os::UtcSample> at = parseUtcTime(fields[0]);
    // parseUtcTime also accepts times typed without the "Z", but a log row must have it. An empty
    // field has already failed to parse, so back() is not reached for it.
    if (!at || fields[0].back() != 'Z')
        return std::nullopt;
    row.at = *at;
    bool known = false;
    for (const KindName& kind : kKinds) {
        if (fields[1] == kind.name) {
            row.kind = kind.kind;
            known = true;
        }
    }
    if (!known)
        return std::nullopt;
    // For the other kinds the lateness and its basis are not looked at, so odd text there does not
    // cost the row, and the defaults stay.
    if (row.kind == RowKind::Edge || row.kind == RowKind::PreTrigger) {
        if (!readNumber(fields[2], row.latenessNs))
            return std::nullopt;
        if (fields[3] != "completion" && fields[3] != "entry")
            return std::nullopt;
        row.ofCompletion = fields[3] == "completion";
        row.failed = isErrnoName(fields[kFieldCount - 1]);
    }
    return row;
}

}  // namespace

// Reads the text part by part and requires that nothing is left over. "2026-12-15 08:30" is
// complete, with zero seconds, but an hour without minutes is refused.
std::optional<os::UtcSample> parseUtcTime(std::string_view text) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, at, 4, year) || !readSeparator(text, at, "-") || !readDigits(text, at, 2, month) ||
        !readSeparator(text, at, "-") || !readDigits(text, at, 2, day))
        return std::nullopt;
    std::int64_t nanoseconds = 0;
    // A date alone, or one followed directly by "Z", skips the time part and stays at midnight.
    if (at < text.size() && text[at] != 'Z') {
        if (!readSeparator(text, at, "T ") || !readDigits(text, at, 2, hour) || !readSeparator(text, at, ":") ||
            !readDigits(text, at, 2, minute))
            return std::nullopt;
        if (at < text.size() && text[at] == ':') {
            ++at;
            if (!readDigits(text, at, 2, second))
                return std::nullopt;
            if (at < text.size() && text[at] == '.') {
                ++at;
                // Each digit is worth a tenth of the one before: ".25" adds 2 * 100,000,000 and 5
                // * 10,000,000, giving 250,000,000 ns. After nine digits the scale is 0, so a
                // longer fraction cannot overflow the sum before it is refused below.
                std::int64_t scale = 100'000'000;
                const std::size_t first = at;
                for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
                    nanoseconds += (text[at] - '0') * scale;
                if (at == first || at - first > 9)
                    return std::nullopt;
            }
        }
    }
    if (at < text.size() && text[at] == 'Z')
        ++at;
    if (at != text.size())
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // 23:59:60 is a leap second, which the log never writes: the clock repeats :59.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Converted only once ok() has ruled out dates such as 30 February. 1970-01-02 gives 1 day,
    // hence 86,400 seconds at midnight.
    const std::int64_t days = sys_days{date}.time_since_epoch().count();
    const std::int64_t seconds = days * os::UtcSample::kSecondsPerDay + hour * 3600 + minute * 60 + second;
    return os::UtcSample{seconds, static_cast<std::int32_t>(nanoseconds)};
}

LogRead readPulseLog(std::string_view text, const std::string& name) {
    LogRead read;
    std::size_t start = 0;
    int lineNumber = 0;
    bool headerSeen = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // For a last line without a newline this goes past the end of the text, which ends the
        // loop.
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Only the leading columns are compared, so a header with different columns after them is
        // still accepted.
        const bool isHeader = line.substr(0, kHeaderStart.size()) == kHeaderStart;
        if (!headerSeen) {
            if (!isHeader) {
                read.refusal = name + ':' + std::to_string(lineNumber) + ": not a pulse log (its first line is not \"" +
                               std::string(kHeaderStart) + ",...\")";
                read.rows.clear();
                return read;
            }
            headerSeen = true;
            continue;
        }
        if (isHeader || line.empty())
            continue;
        if (std::optional<LogRow> row = readRow(line))
            read.rows.push_back(*row);
        else
            ++read.skippedRows;
    }
    // Only an empty text gets here without a header, because any first line either sets headerSeen
    // or returns a refusal.
    if (!headerSeen)
        read.refusal = name + ":1: not a pulse log (the file is empty)";
    return read;
}

}  // namespace ostrel::report
