// Reads pulse log lines through the log's own columns, without locale or streams.
#include "report/PulseLogRows.h"

#include "formats/PulseLogFormat.h"
#include "status/UtcTimeText.h"

namespace ostrel::report {
namespace {

// Splits the text of a pulse log into lines and turns each one into a LogRow. readPulseLog insists
// on a header as the first line, then hands each later line to readRow, which maps the format's
// record onto the report's own kinds. A wrong first line refuses the whole text, while an
// unreadable row is only counted, so one damaged line does not cost the rest of the day.
RowKind rowKind(timing::EngineEventKind kind) {
    switch (kind) {
        case timing::EngineEventKind::EdgePulse:
            return RowKind::Edge;
        case timing::EngineEventKind::PreTriggerPulse:
            return RowKind::PreTrigger;
        case timing::EngineEventKind::EdgeMissed:
            return RowKind::MissedEdge;
        case timing::EngineEventKind::PreTriggerMissed:
            return RowKind::MissedPreTrigger;
        case timing::EngineEventKind::EdgeHeld:
            return RowKind::HeldEdge;
        case timing::EngineEventKind::PreTriggerHeld:
            return RowKind::HeldPreTrigger;
        case timing::EngineEventKind::PortLost:
            return RowKind::PortLost;
        case timing::EngineEventKind::PortReopenFailed:
            return RowKind::Reopen;
        case timing::EngineEventKind::PortBack:
            return RowKind::PortBack;
        case timing::EngineEventKind::ScheduleDone:
            return RowKind::Done;
    }
    return RowKind::Done;
}

std::optional<LogRow> readRow(std::string_view line) {
    const std::optional<formats::PulseLogRecord> record = formats::readPulseLogText(line);
    if (!record)
        return std::nullopt;
    LogRow row{};
    row.at = record->at;
    // A time message is recognised first, and the record's engine kind is then ignored.
    row.kind = record->timeMessage ? RowKind::Message : rowKind(record->kind);
    row.messageNs = record->messageNs;
    if (record->timeMessage)
        row.result = record->result;
    row.periodNs = record->periodNs;
    row.setWidthNs = record->setWidthNs;
    row.wireWidthNs = record->wireWidthNs;
    // A row that gives no number of places stands for one, so a missed pulse still counts in the
    // figures.
    row.places = record->places.value_or(1);
    row.echoNs = record->echoNs;
    row.noEcho = record->result == formats::kPulseLogNoEcho;
    row.utcBoundNs = record->utcBoundNs;
    // Only sent pulses have these fields filled in; other kinds keep the values the row was
    // initialised with.
    if (row.kind == RowKind::Edge || row.kind == RowKind::PreTrigger) {
        row.latenessNs = record->latenessNs.value_or(0);
        row.ofCompletion = record->latenessOf == formats::LatenessOf::Completion;
        row.failed = formats::isPulseLogErrnoName(record->result);
    }
    return row;
}

}  // namespace

std::optional<os::UtcSample> parseUtcTime(std::string_view text) { return status::parseUtcTimeText(text); }

LogRead readPulseLog(std::string_view text, const std::string& name) {
    constexpr std::string_view kHeaderStart = formats::kPulseLogHeaderStart;
    LogRead read;
    std::size_t start = 0;
    int lineNumber = 0;
    bool headerSeen = false;
    while (start < text.size()) {
        // LF, CR LF or CR alone: each ends a line.
        std::size_t end = text.find_first_of("\r\n", start);
        // The last line may lack a line ending.
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // CR LF is skipped as a pair, or its LF would end an extra empty line: in "a\r\nb" the
        // first line ends at 1 and the next starts at 3. At the end of the text `start` goes past
        // the size, which stops the loop.
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        ++lineNumber;
        const bool isHeader = line.substr(0, kHeaderStart.size()) == kHeaderStart;
        if (!headerSeen) {
            // An empty first line is refused as well, since empty lines are passed over only after
            // the header.
            if (!isHeader) {
                read.refusal = name + ':' + std::to_string(lineNumber) + ": not a pulse log (its first line is not \"" +
                               std::string(kHeaderStart) + ",...\")";
                read.rows.clear();
                return read;
            }
            headerSeen = true;
            continue;
        }
        // A repeated header, as in logs joined end to end, is not counted as a skipped row.
        if (isHeader || line.empty())
            continue;
        if (std::optional<LogRow> row = readRow(line))
            read.rows.push_back(*row);
        else
            ++read.skippedRows;
    }
    // Only empty text gets here without a header, because any first line either sets `headerSeen`
    // or returns.
    if (!headerSeen)
        read.refusal = name + ":1: not a pulse log (the file is empty)";
    return read;
}

}  // namespace ostrel::report
