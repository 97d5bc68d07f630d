// The CSV pulse log: its lines and fields, one file per UTC day, rotation, and a
// log that stops with one message when its folder or the disk refuses it.
#include "os/linux/system/PulseLogFile.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "formats/PulseLogLine.h"
#include "report/PulseLogRows.h"
#include "support/FileSizeCap.h"

using namespace ostrel::formats;

namespace ostrel {
namespace {

using os::linux_log::PulseLogFile;
using timing::EngineEvent;
using Kind = timing::EngineEventKind;
using namespace std::chrono_literals;

constexpr std::int64_t kDecember15At083001 = 1'797'323'401;  // 2026-12-15T08:30:01Z
// One second later both the day and the year change, so every part of the date in the file's name
// differs.
constexpr std::int64_t kLastSecondOf2026 = 1'798'761'599;    // 2026-12-31T23:59:59Z
const char* const kApplication = "ostrelo";

// A bare event: no line was driven, and the fields not set here keep their defaults, which the
// rows show as an empty ioctl_ns and, for a miss, as one place.
EngineEvent event(Kind kind, std::int64_t seconds, std::int32_t nanoseconds, int error = 0) {
    EngineEvent result;
    result.kind = kind;
    result.target = {seconds, nanoseconds};
    result.error = error;
    return result;
}

// With compensation the log gives the lateness at completion, 1'500 + 800 = 2'300 ns; without it
// the lateness at entry, 1'500 ns. The ioctl's 41'000 ns has a column of its own and is not part
// of either sum.
EngineEvent sentPulse(Kind kind, std::int64_t seconds, std::int32_t nanoseconds) {
    EngineEvent result = event(kind, seconds, nanoseconds);
    result.lineSent = true;
    result.entryLatenessNs = 1'500;
    result.leadingCallNs = 800;
    result.ioctlNs = 41'000;
    return result;
}

// A pulse of 100 ms set that had 100.02 ms on the line.
EngineEvent widePulse(std::int64_t seconds, int error) {
    EngineEvent result = sentPulse(Kind::EdgePulse, seconds, 0);
    result.setWidthNs = 100'000'000;
    result.widthNs = 100'020'000;
    result.error = error;
    return result;
}

// Keeps empty fields, since a column is known only by its position: "a,,b," gives "a", "", "b" and
// "". An empty text gives no fields at all. Quotes have no meaning here.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) {
        parts.push_back(part);
    }
    if (!text.empty() && text.back() == separator) {
        parts.emplace_back();  // getline drops a trailing empty field
    }
    return parts;
}

// Returns nothing when the file cannot be opened, so that a missing file is told apart from an
// empty one.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Every line of the file as its CSV fields, the header first.
std::vector<std::vector<std::string>> csvRows(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    const std::optional<std::string> content = readFile(path);
    if (!content) {
        // A missing file fails the test here and yields no rows; the callers' fatal size checks
        // then stop them before they index into the list.
        ADD_FAILURE() << "no file " << path;
        return rows;
    }
    // getline would accept a last line without its newline, so a line cut in the middle has to be
    // caught before the text is split.
    EXPECT_TRUE(content->empty() || content->back() == '\n') << "the last line is cut";
    std::istringstream lines(*content);
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(split(line, ','));
    }
    return rows;
}

// The six first columns, where every version of the log has written them, then the later ones.
const std::vector<std::string> kHeader = {"utc_time", "kind",      "lateness_ns",  "lateness_of",   "ioctl_ns",
                                          "result",   "period_ns", "set_width_ns", "wire_width_ns", "message_ns",
                                          "learning", "places",    "echo_ns",      "utc_bound_ns",  "echo_width_ns"};

// XDG_STATE_HOME points into a fresh temporary folder for each test.
class PulseLogTest : public testing::Test {
protected:
    // The old value is copied, because the pointer from getenv may not outlive the next setenv.
    // The "state" folder is only named here and not made, so the log has to create the whole path
    // itself.
    void SetUp() override {
        ASSERT_TRUE(temporary_.isValid());
        if (const char* previous = std::getenv("XDG_STATE_HOME")) {
            previousStateHome_ = previous;
        }
        setStateHome(temporary_.filePath("state").toStdString());
    }
    // A variable that was not set before is removed again, since unset and empty are different
    // states. The environment belongs to the whole process, so tests that run after this one would
    // see whatever is left.
    void TearDown() override {
        if (previousStateHome_) {
            ::setenv("XDG_STATE_HOME", previousStateHome_->c_str(), 1);
        } else {
            ::unsetenv("XDG_STATE_HOME");
        }
    }

    static void setStateHome(const std::string& path) { ::setenv("XDG_STATE_HOME", path.c_str(), 1); }
    std::string temporaryPath(const char* name) const { return temporary_.filePath(name).toStdString(); }
    // Worked out anew at each call, so a test that changes XDG_STATE_HOME must do so before it
    // asks for the folder.
    static std::string logFolder() { return PulseLogFile::defaultFolder(kApplication); }
    static std::string logFile(const char* date) { return logFolder() + "/pulses-" + date + ".csv"; }

    // The event's target goes along with the line because it decides which day's file gets it. The
    // context sets only the compensation; its defaults are a period of 1 s and no width.
    static void log(PulseLogFile& file, const EngineEvent& event, bool compensated = true) {
        file.append(event.target, formats::pulseLogLine(event, {compensated}));
    }

private:
    // Removes the folder and the logs in it when the fixture is destroyed, which is after
    // TearDown.
    QTemporaryDir temporary_;
    std::optional<std::string> previousStateHome_;
};

struct LogLineCase {
    const char* name;
    EngineEvent event;
    // What the event itself does not say: first the compensation, the period and the set width,
    // then whether echoes are read, the echo's lateness, the clock's error bound and the width
    // between echoes.
    formats::PulseLogContext context;
    std::vector<std::string> fields;
};

// All targets fall on one UTC day, so the rows end up in one file in this order. Times are cut to
// microseconds, not rounded: 123'456'789 ns is written as .123456. The set width comes from the
// context, as HeldPreTrigger shows with its 40 ms. The bound against UTC adds the echo's lateness
// to the clock's error: 3'200 + 1'200'000 = 1'203'200 ns.
const std::vector<LogLineCase> kLogLines = {
    {"EdgeWithCompensationLogsCompletion",
     sentPulse(Kind::EdgePulse, kDecember15At083001, 0),
     {true},
     {"2026-12-15T08:30:01.000000Z", "edge", "2300", "completion", "41000", "ok", "1000000000", "0", "", "", "0", "",
      "", "", ""}},
    {"PreTriggerWithoutCompensationLogsEntry",
     sentPulse(Kind::PreTriggerPulse, kDecember15At083001, 950'000'000),
     {false},
     {"2026-12-15T08:30:01.950000Z", "pretrig", "1500", "entry", "41000", "ok", "1000000000", "0", "", "", "0", "", "",
      "", ""}},
    {"TickWithoutPortHasNoIoctlTime",
     event(Kind::EdgePulse, kDecember15At083001 + 1, 0),
     {true},
     {"2026-12-15T08:30:02.000000Z", "edge", "0", "entry", "", "ok", "1000000000", "0", "", "", "0", "", "", "", ""}},
    {"MissedEdge",
     event(Kind::EdgeMissed, kDecember15At083001 + 2, 0),
     {true},
     {"2026-12-15T08:30:03.000000Z", "missed-edge", "", "", "", "missed", "1000000000", "0", "", "", "", "1", "", "",
      ""}},
    {"MissedPreTrigger",
     event(Kind::PreTriggerMissed, kDecember15At083001 + 2, 950'000'000),
     {true},
     {"2026-12-15T08:30:03.950000Z", "missed-pretrig", "", "", "", "missed", "1000000000", "0", "", "", "", "1", "", "",
      ""}},
    {"PortLostNamesItsErrno",
     event(Kind::PortLost, kDecember15At083001 + 3, 123'456'789, EIO),
     {true},
     {"2026-12-15T08:30:04.123456Z", "port-lost", "", "", "", "EIO", "1000000000", "0", "", "", "", "", "", "", ""}},
    {"ReopenRefused",
     event(Kind::PortReopenFailed, kDecember15At083001 + 4, 0, ENOENT),
     {true},
     {"2026-12-15T08:30:05.000000Z", "reopen", "", "", "", "ENOENT", "1000000000", "0", "", "", "", "", "", "", ""}},
    {"PortBack",
     event(Kind::PortBack, kDecember15At083001 + 5, 0),
     {true},
     {"2026-12-15T08:30:06.000000Z", "port-back", "", "", "", "ok", "1000000000", "0", "", "", "", "", "", "", ""}},
    {"WidthOnASlowScheduleSaysTheWidthSetAndTheOneOnTheWire",
     widePulse(kDecember15At083001 + 300, 0),
     {true, 5min, 100ms},
     {"2026-12-15T08:35:01.000000Z", "edge", "2300", "completion", "41000", "ok", "300000000000", "100000000",
      "100020000", "", "0", "", "", "", ""}},
    {"FailedWidePulseHasNoWidthOnTheWire",
     widePulse(kDecember15At083001 + 600, EIO),
     {true, 5min, 100ms},
     {"2026-12-15T08:40:01.000000Z", "edge", "2300", "completion", "41000", "EIO", "300000000000", "100000000", "", "",
      "0", "", "", "", ""}},
    {"HeldPreTrigger",
     event(Kind::PreTriggerHeld, kDecember15At083001 + 601, 900'000'000),
     {true, 100ms, 40ms},
     {"2026-12-15T08:40:02.900000Z", "held-pretrig", "", "", "", "ok", "100000000", "40000000", "", "", "", "", "", "",
      ""}},
    {"ScheduleDone",
     event(Kind::ScheduleDone, kDecember15At083001 + 602, 0),
     {true},
     {"2026-12-15T08:40:03.000000Z", "done", "", "", "", "ok", "1000000000", "0", "", "", "", "", "", "", ""}},
    {"MissedAcrossAGapSaysHowManyPlaces",
     [] {
         EngineEvent gap = event(Kind::EdgeMissed, kDecember15At083001 + 603, 0);
         // A gap is one event and one row, however many places it spans; the places column carries
         // the 12.
         gap.places = 12;
         return gap;
     }(),
     {true},
     {"2026-12-15T08:40:04.000000Z", "missed-edge", "", "", "", "missed", "1000000000", "0", "", "", "", "12", "", "",
      ""}},
    {"PulseWhileTheAimIsLearning",
     [] {
         EngineEvent learning = sentPulse(Kind::EdgePulse, kDecember15At083001 + 604, 0);
         // Turns the learning column from 0 to 1 and must leave the other columns of the pulse as
         // they are.
         learning.estimateLearning = true;
         return learning;
     }(),
     {true},
     {"2026-12-15T08:40:05.000000Z", "edge", "2300", "completion", "41000", "ok", "1000000000", "0", "", "", "1", "",
      "", "", ""}},
    {"WidthCutByAStopHasNoWidthOnTheWire",
     [] {
         EngineEvent cut = widePulse(kDecember15At083001 + 605, 0);
         // The event still holds a measured width of 100'020'000 ns, but a cut pulse must leave
         // wire_width_ns empty, just like a failed one. Unlike a failure, its result stays "ok".
         cut.widthCut = true;
         return cut;
     }(),
     {true, 1s, 100ms},
     {"2026-12-15T08:40:06.000000Z", "edge", "2300", "completion", "41000", "ok", "1000000000", "100000000", "", "",
      "0", "", "", "", ""}},

    {"EchoedPulseSaysItsEchoAndItsBoundAgainstUtc",
     sentPulse(Kind::EdgePulse, kDecember15At083001 + 700, 0),
     {true, 1s, 0ms, true, 3'200, 1'200'000},
     {"2026-12-15T08:41:41.000000Z", "edge", "2300", "completion", "41000", "ok", "1000000000", "0", "", "", "0", "",
      "3200", "1203200", ""}},
    {"PulseNotSeenOnTheWireIsNoEcho",
     sentPulse(Kind::EdgePulse, kDecember15At083001 + 701, 0),
     {true, 1s, 0ms, true, std::nullopt, 1'200'000},
     {"2026-12-15T08:41:42.000000Z", "edge", "2300", "completion", "41000", "no-echo", "1000000000", "0", "", "", "0",
      "", "", "", ""}},
    {"WidePulseSaysItsWidthOnTheWireByItsEchoes",
     widePulse(kDecember15At083001 + 702, 0),
     {true, 5min, 100ms, true, 3'200, 1'200'000, 100'004'000},
     {"2026-12-15T08:41:43.000000Z", "edge", "2300", "completion", "41000", "ok", "300000000000", "100000000",
      "100020000", "", "0", "", "3200", "1203200", "100004000"}},
};

TEST_F(PulseLogTest, WritesAHeaderThenOneCsvLinePerEvent) {
    {
        PulseLogFile file(logFolder(), formats::kPulseLogHeader);
        for (const LogLineCase& row : kLogLines) {
            file.append(row.event.target, formats::pulseLogLine(row.event, row.context));
        }
        // Lines wait in memory until a flush, so a refusal by the disk can show only after this
        // call.
        file.flush();
        EXPECT_FALSE(file.failure());
    }
    const auto rows = csvRows(logFile("2026-12-15"));
    // Fatal, because the loop below indexes the rows by the number of cases; the extra one is the
    // header.
    ASSERT_EQ(rows.size(), kLogLines.size() + 1);
    EXPECT_EQ(rows[0], kHeader);
    for (std::size_t i = 0; i < kLogLines.size(); ++i) {
        EXPECT_EQ(rows[i + 1], kLogLines[i].fields) << kLogLines[i].name;
    }
    struct stat folder {};
    ASSERT_EQ(::stat(logFolder().c_str(), &folder), 0);
    // The mask drops the file type bits. The folder must be open to its owner alone.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

// Every kind the engine reports, written as the run writes it and read back as
// the report reads it: no row the writer writes may count as damaged (a run with
// a count ends in a "done" row; a held run writes "held-pretrig").
TEST(PulseLogRoundTrip, EveryKindWrittenIsReadBackAsItWasWritten) {
    // The period and the width differ from the defaults, so the figures read back, 60'000'000'000
    // and 20'000'000 ns, can only come from this context.
    const formats::PulseLogContext kContext{true, 1min, 20ms};
    std::string text = formats::kPulseLogHeader + "\n";
    std::vector<EngineEvent> written;
    std::int64_t second = kDecember15At083001;
    for (const formats::PulseLogKind& kind : formats::kPulseLogKinds) {
        // Each kind is written once as a success and once as a failure, which gives two rows per
        // kind.
        for (const int error : {0, EIO}) {
            // Each row gets a second of its own, so a row out of order is noticed. The 950 ms are
            // whole microseconds and survive the log's six decimals; a finer target would not
            // compare equal after the round trip.
            EngineEvent sent = sentPulse(kind.kind, ++second, 950'000'000);
            // With the leading call's 800 ns the completion is still 700 ns early, so a negative
            // figure makes the trip too.
            sent.entryLatenessNs = -1'500;  // early
            sent.setWidthNs = 20'000'000;
            sent.widthNs = 20'003'000;
            sent.error = error;
            // Set on every kind, though only the missed ones write it; the others must read back
            // as one place.
            sent.places = 3;
            // Tied to the error, so that each kind is written with both values.
            sent.estimateLearning = error != 0;
            written.push_back(sent);
            text += formats::pulseLogLine(sent, kContext) + "\n";
        }
    }
    const report::LogRead read = report::readPulseLog(text, "day.csv");
    // Fatal, since the rows of a refused log mean nothing. The refusal is dereferenced only when
    // the check fails, which is when it holds a text.
    ASSERT_FALSE(read.refusal.has_value()) << *read.refusal;
    EXPECT_EQ(read.skippedRows, 0) << text;
    ASSERT_EQ(read.rows.size(), written.size()) << text;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const EngineEvent& event = written[i];
        const report::LogRow& row = read.rows[i];
        const std::string word = formats::pulseLogKindWord(event.kind);
        EXPECT_EQ(row.at, event.target) << word;
        // A second way through the format, beside the report's reader: the event becomes a record,
        // then text, then a record again. The result is compared with the first record and not
        // with the event, because a kind drops the fields it does not carry.
        const formats::PulseLogRecord record = formats::pulseLogRecord(event, kContext);
        const std::optional<formats::PulseLogRecord> back = formats::readPulseLogText(formats::pulseLogText(record));
        ASSERT_TRUE(back.has_value()) << word;
        EXPECT_EQ(back->kind, event.kind) << word;
        EXPECT_EQ(back->latenessNs, record.latenessNs) << word;
        EXPECT_EQ(back->latenessOf, record.latenessOf) << word;
        EXPECT_EQ(back->ioctlNs, record.ioctlNs) << word;
        EXPECT_EQ(back->result, record.result) << word;
        EXPECT_EQ(back->wireWidthNs, record.wireWidthNs) << word;
        EXPECT_EQ(back->learning, record.learning) << word;
        EXPECT_EQ(back->places, record.places) << word;
        // Only a missed row can stand for several places, so the 3 set above must come back for
        // these two kinds and as 1 for the rest.
        const bool missed = event.kind == Kind::EdgeMissed || event.kind == Kind::PreTriggerMissed;
        EXPECT_EQ(row.places, missed ? 3 : 1) << word;
        EXPECT_EQ(row.periodNs, 60'000'000'000) << word;
        EXPECT_EQ(row.setWidthNs, 20'000'000) << word;
        const bool pulse = event.kind == Kind::EdgePulse || event.kind == Kind::PreTriggerPulse;
        // Checked in both directions: a pulse must be read as one, and no other kind may be
        // counted among the pulses.
        EXPECT_EQ(row.kind == report::RowKind::Edge || row.kind == report::RowKind::PreTrigger, pulse) << word;
        if (pulse) {
            EXPECT_EQ(row.latenessNs, event.completionLatenessNs()) << word;
            EXPECT_TRUE(row.ofCompletion) << word;
            EXPECT_EQ(row.failed, event.error != 0) << word;
            // The width was set on the failed event too, but a failed pulse has none on the line,
            // so the reader must find the field empty.
            EXPECT_EQ(row.wireWidthNs, event.error == 0 ? std::optional<std::int64_t>(20'003'000) : std::nullopt)
                << word;
        }
    }
    // rfind limited to position 0 can match only at the very start, so this is a test for a
    // prefix.
    EXPECT_EQ(formats::kPulseLogHeader.rfind(formats::kPulseLogHeaderStart, 0), 0u)
        << "the reader knows a log by the start of its header";
}

// Each time message's result is a row of kind "message" after its pulse's,
// with its message_ns where a write began, read back by the report as a
// message and never as a pulse.
TEST(PulseLogRoundTrip, EachMessageResultIsARowOfItsOwn) {
    using message::MessageOutcome;
    struct Case {
        MessageOutcome outcome;
        int error;
        // The complete line, so that the number of commas is checked as well: a message leaves
        // most of a pulse's columns empty.
        const char* line;
    };
    // A failed write is logged by its errno, while a refused speed keeps a word of its own even
    // though it has an errno too. Skipped and SpeedRefused began no write and have no message_ns.
    const Case cases[] = {
        {MessageOutcome::Sent, 0, "2026-12-15T08:30:01.000000Z,message,,,,message-sent,,,,100020000,,,,,"},
        {MessageOutcome::Late, 0, "2026-12-15T08:30:01.000000Z,message,,,,message-late,,,,100020000,,,,,"},
        {MessageOutcome::Skipped, 0, "2026-12-15T08:30:01.000000Z,message,,,,message-skipped,,,,,,,,,"},
        {MessageOutcome::WriteFailed, EIO, "2026-12-15T08:30:01.000000Z,message,,,,EIO,,,,100020000,,,,,"},
        {MessageOutcome::SpeedRefused, EINVAL, "2026-12-15T08:30:01.000000Z,message,,,,message-speed-refused,,,,,,,,,"},
    };
    std::string text = formats::kPulseLogHeader + "\n";
    for (const Case& c : cases) {
        message::MessageResult result;
        result.outcome = c.outcome;
        result.error = c.error;
        result.target = os::UtcSample{kDecember15At083001, 0};
        // Given to every outcome, so an empty field in the line shows that the writer left it out
        // and not that there was nothing to write.
        result.messageNs = 100'020'000;
        const std::string line = formats::pulseLogMessageLine(result);
        EXPECT_EQ(line, c.line);
        text += line + "\n";
    }
    const report::LogRead read = report::readPulseLog(text, "day.csv");
    ASSERT_FALSE(read.refusal.has_value()) << *read.refusal;
    EXPECT_EQ(read.skippedRows, 0) << text;
    ASSERT_EQ(read.rows.size(), std::size(cases));
    for (std::size_t i = 0; i < read.rows.size(); ++i) {
        EXPECT_EQ(read.rows[i].kind, report::RowKind::Message) << cases[i].line;
        EXPECT_EQ(read.rows[i].at, (os::UtcSample{kDecember15At083001, 0})) << cases[i].line;
        // The expectation is taken from the line itself: where the figure stands in the text it
        // must be read back, and elsewhere the field must be empty.
        const bool written = std::string_view(cases[i].line).find(",100020000") != std::string_view::npos;
        EXPECT_EQ(read.rows[i].messageNs, written ? std::optional<std::int64_t>(100'020'000) : std::nullopt)
            << cases[i].line;
    }
}

// The window's menu switches compensation during a run: the day's file then holds
// both measures, and each line says which it holds.
TEST_F(PulseLogTest, CompensationSwitchedMidDayIsToldApartLineByLine) {
    {
        // There is no flush in this block: the test counts on the destructor to write the three
        // lines before the file is read.
        PulseLogFile file(logFolder(), formats::kPulseLogHeader);
        log(file, sentPulse(Kind::EdgePulse, kDecember15At083001, 0), true);
        log(file, sentPulse(Kind::EdgePulse, kDecember15At083001 + 1, 0), false);
        log(file, sentPulse(Kind::EdgePulse, kDecember15At083001 + 2, 0), true);
    }
    const auto rows = csvRows(logFile("2026-12-15"));
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> latenessAndOf = {
        {"2300", "completion"}, {"1500", "entry"}, {"2300", "completion"}};
    for (std::size_t i = 0; i < latenessAndOf.size(); ++i) {
        // Fatal, as the checks below reach up to the sixth field.
        ASSERT_EQ(rows[i + 1].size(), kHeader.size()) << "line " << i + 1;
        EXPECT_EQ(std::make_pair(rows[i + 1][2], rows[i + 1][3]), latenessAndOf[i]) << "line " << i + 1;
        // The first six columns keep their places for readers of older logs, so the time must stay
        // first and the result sixth.
        EXPECT_EQ(rows[i + 1].front().back(), 'Z') << "the first field is no longer the UTC time";
        EXPECT_EQ(rows[i + 1][5], "ok") << "the sixth field is no longer the result";
    }
}

// The target's UTC date picks the file, not the pulse it belongs to. The pre-trigger at
// 23:59:59.95 announces the pulse at midnight but stays in the old day, which gets the header and
// three lines; the new day gets the header and one.
TEST_F(PulseLogTest, ANewUtcDateStartsANewFile) {
    PulseLogFile file(logFolder(), formats::kPulseLogHeader);
    log(file, sentPulse(Kind::PreTriggerPulse, kLastSecondOf2026 - 1, 950'000'000));
    log(file, sentPulse(Kind::EdgePulse, kLastSecondOf2026, 0));
    log(file, sentPulse(Kind::PreTriggerPulse, kLastSecondOf2026, 950'000'000));
    log(file, sentPulse(Kind::EdgePulse, kLastSecondOf2026 + 1, 0));
    // The log is still open while it is read, so its lines have to be on disk first.
    file.flush();

    const auto oldDay = csvRows(logFile("2026-12-31"));
    const auto newDay = csvRows(logFile("2027-01-01"));
    ASSERT_EQ(oldDay.size(), 4u);
    ASSERT_EQ(newDay.size(), 2u);
    EXPECT_EQ(oldDay[0], kHeader);
    EXPECT_EQ(oldDay[3][0], "2026-12-31T23:59:59.950000Z");
    EXPECT_EQ(newDay[0], kHeader);
    EXPECT_EQ(newDay[1][0], "2027-01-01T00:00:00.000000Z");
}

// The test passes the time in and so needs no waiting. The first call writes at once. The one 999
// ms later holds the second line back, leaving two rows in the file, and at exactly 1 s that line
// is written too.
TEST_F(PulseLogTest, FlushesOnceASecondHasPassed) {
    PulseLogFile file(logFolder(), formats::kPulseLogHeader);
    const PulseLogFile::Clock::time_point start{100s};
    log(file, sentPulse(Kind::EdgePulse, kDecember15At083001, 0));
    file.flushIfDue(start);
    log(file, sentPulse(Kind::EdgePulse, kDecember15At083001 + 1, 0));
    file.flushIfDue(start + 999ms);
    EXPECT_EQ(csvRows(logFile("2026-12-15")).size(), 2u);
    file.flushIfDue(start + 1s);
    EXPECT_EQ(csvRows(logFile("2026-12-15")).size(), 3u);
}

TEST_F(PulseLogTest, ReopenWritesToARotatedFileAndKeepsOneHeaderPerFile) {
    const std::string path = logFile("2026-12-15");
    PulseLogFile file(logFolder(), formats::kPulseLogHeader);
    log(file, sentPulse(Kind::EdgePulse, kDecember15At083001, 0));
    file.reopen();  // nothing rotated: the same file goes on
    log(file, sentPulse(Kind::EdgePulse, kDecember15At083001 + 1, 0));
    file.flush();
    // Reopening a file that already has lines must not add a second header: one header and two
    // events make three rows.
    EXPECT_EQ(csvRows(path).size(), 3u);

    // On Linux an open file stays the same file under its new name, so without the reopen the next
    // line would go into the rotated one.
    ASSERT_EQ(std::rename(path.c_str(), (path + ".1").c_str()), 0);
    file.reopen();
    log(file, sentPulse(Kind::EdgePulse, kDecember15At083001 + 2, 0));
    file.flush();
    const auto rows = csvRows(path);
    // The name now belongs to a new file, which needs a header of its own before the third event.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], kHeader);
    EXPECT_EQ(rows[1][0], "2026-12-15T08:30:03.000000Z");
    // The rotated file keeps what it had, the header and two events, and gets nothing more.
    EXPECT_EQ(csvRows(path + ".1").size(), 3u);
}

TEST_F(PulseLogTest, AFolderThatCannotBeMadeStopsTheLogWithOneMessage) {
    // Below a regular file, mkdir fails even for root.
    const std::string regularFile = temporaryPath("not-a-folder");
    std::ofstream(regularFile) << "x";
    // Must come before logFolder() is called below, as the folder is taken from the environment at
    // that moment.
    setStateHome(regularFile + "/state");

    PulseLogFile file(logFolder(), formats::kPulseLogHeader);
    log(file, sentPulse(Kind::EdgePulse, kDecember15At083001, 0));
    EXPECT_FALSE(file.failure());  // nothing written yet
    file.flush();
    ASSERT_TRUE(file.failure());
    const std::string message = *file.failure();
    EXPECT_NE(message.find("Not a directory"), std::string::npos) << message;
    EXPECT_EQ(message.rfind("pulse log stopped: ", 0), 0u) << "the line says what stopped: " << message;

    // The log is stopped by now, but the run goes on handing it events. The calls lie a second
    // apart, so each flush is due, and none of them may replace the first message.
    for (int second = 1; second < 5; ++second) {
        log(file, sentPulse(Kind::EdgePulse, kDecember15At083001 + second, 0));
        file.flushIfDue(PulseLogFile::Clock::time_point{second * 1s});
    }
    EXPECT_EQ(file.failure(), message);
}

// The header takes 153 bytes and each line here 79, so one line fits (232) and the second (311)
// passes the cap of 300. The system may still take the first 68 bytes of it, and the log has to
// remove that piece: csvRows fails on a file that does not end in a newline.
TEST_F(PulseLogTest, AFullDiskStopsTheLogAndLeavesWholeLines) {
    constexpr rlim_t kCapBytes = 300;
    PulseLogFile file(logFolder(), formats::kPulseLogHeader);
    {
        // The cap holds only inside this block and is lifted before the file is read back.
        const test::FileSizeCap cap(kCapBytes);
        for (int second = 0; second < 20; ++second) {
            log(file, sentPulse(Kind::EdgePulse, kDecember15At083001 + second, 0));
            // Each call is a second after the one before, so every line is written on its own and
            // the cap is met in the middle of the run.
            file.flushIfDue(PulseLogFile::Clock::time_point{(second + 1) * 1s});
        }
    }
    ASSERT_TRUE(file.failure());
    EXPECT_NE(file.failure()->find("File too large"), std::string::npos) << *file.failure();

    const auto rows = csvRows(logFile("2026-12-15"));
    // Fewer than two rows would leave the loop below with nothing to check.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], kHeader);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].size(), kHeader.size()) << "line " << i;
    }
}

TEST_F(PulseLogTest, FolderFollowsTheBaseDirectoryConvention) {
    const std::string home = temporaryPath("home");
    const char* previousHome = std::getenv("HOME");
    // Copied before HOME is changed, because setenv may invalidate the pointer that getenv
    // returned.
    const std::optional<std::string> savedHome =
        previousHome != nullptr ? std::optional<std::string>(previousHome) : std::nullopt;
    ::setenv("HOME", home.c_str(), 1);

    // The slash at the end must not be doubled when the application's name is added.
    setStateHome("/var/tmp/state/");
    EXPECT_EQ(PulseLogFile::defaultFolder(kApplication), "/var/tmp/state/ostrelo");
    // The XDG convention accepts only absolute paths, so a relative one counts as not set and the
    // folder falls back to the one below HOME.
    setStateHome("relative/state");
    EXPECT_EQ(PulseLogFile::defaultFolder(kApplication), home + "/.local/state/ostrelo");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(PulseLogFile::defaultFolder(kApplication), home + "/.local/state/ostrelo");

    // The fixture restores only XDG_STATE_HOME, so HOME is put back here. The checks above are not
    // fatal, so a failing one does not skip this.
    if (savedHome) {
        ::setenv("HOME", savedHome->c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

}  // namespace
}  // namespace ostrel
