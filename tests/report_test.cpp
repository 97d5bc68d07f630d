// The pulse log read back: the figures of a fixture with known values, the
// refusal of what is no pulse log, and the picture, checked where the fixture
// puts its marks (a few pixels, no golden image) and as SVG parsed as XML.
#include <limits>

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "formats/PulseLogFormat.h"
#include "report/ChartMarks.h"
#include "report/PulseFigures.h"
#include "report/ReportPicture.h"
#include "report_fixture.h"
#include "status/NearestRank.h"
#include "status/UtcTimeText.h"
#include "support/DiskFiles.h"
#include "text/DurationText.h"
#include "text/UtcText.h"

namespace ostrel::report {
namespace {

// Any year, so that rows past what the log is read in can be made.
os::UtcSample utc(const char* text) { return status::parseUtcTimeOfAnyYear(text).value(); }

// The fixture's two days, given in the wrong order.
PulsePeriod fixturePeriod(std::optional<os::UtcSample> from = {}, std::optional<os::UtcSample> to = {}) {
    // The later day goes in first, so the tests that use this period pass only if joinPeriod puts
    // the rows in time order itself.
    return joinPeriod({readPulseLog(test::kSecondDay, "b.csv"), readPulseLog(test::kFirstDay, "a.csv")}, from, to);
}

// The five edges that count are 1000 and 3000 from the first day and 2000000, -5000 and 4000 from
// the second. The edge with 7000 and EIO is a failed call: it adds to `failed` and stays out of
// the count and the percentiles.
TEST(PulseReport, FiguresOfTwoDaysJoinedInTimeOrder) {
    const PulseFigures figures = pulseFigures(fixturePeriod());
    EXPECT_EQ(figures.edge.count, 5);
    EXPECT_EQ(figures.edge.p50Ns, 3'000);  // of -5000, 1000, 3000, 4000, 2000000: rank 3
    // With five values rank 0.99 * 5 = 4.95 rounds up to 5, the last one, so p99, p99.9 and the
    // maximum are all the 2 ms edge.
    EXPECT_EQ(figures.edge.p99Ns, 2'000'000);
    EXPECT_EQ(figures.edge.p999Ns, 2'000'000);
    EXPECT_EQ(figures.edge.maxNs, 2'000'000);
    EXPECT_EQ(figures.edge.missed, 1) << "a miss with a word in place of \"ok\" is still a miss";
    // The pre-triggers are 2000 and 4000: p50 takes rank 1 and p99 rank 2 (1.98 rounded up). The
    // missed one has no lateness and is counted apart.
    EXPECT_EQ(figures.preTrigger.count, 2);
    EXPECT_EQ(figures.preTrigger.p50Ns, 2'000);
    EXPECT_EQ(figures.preTrigger.p99Ns, 4'000);
    EXPECT_EQ(figures.preTrigger.missed, 1);
    // EIO on the port-lost row and ENOENT on the reopen row do not count here; the one failure is
    // the edge whose own call returned EIO.
    EXPECT_EQ(figures.failed, 1);
    EXPECT_EQ(figures.portLost, 1);
    EXPECT_EQ(figures.held, 1);
    // The edge at 00:00:01 has its lateness taken at the entry of the call, not at its completion;
    // it is still one of the five edges above.
    EXPECT_EQ(figures.entryRows, 1);
    EXPECT_EQ(figures.skippedRows, 2) << "the cut-off row and the row of an unknown kind";
    // The bounds are the times of the first and last rows that could be read. The row at 00:00:08
    // is of an unknown kind, so the period ends at 00:00:07.
    EXPECT_EQ(text::utcTimestampText(figures.from.value()), "2026-12-15T23:59:57.950000Z");
    EXPECT_EQ(text::utcTimestampText(figures.to.value()), "2026-12-16T00:00:07.000000Z");

    // The fields are looked for as exact text, so the space after the colon and the digits without
    // separators are part of what is checked.
    const std::string json = figuresJson(figures);
    for (const char* field : {"\"p999_ns\": 2000000", "\"skipped_rows\": 2", "\"port_lost\": 1", "\"failed\": 1",
                              "\"from\": \"2026-12-15T23:59:57.950000Z\""})
        EXPECT_NE(json.find(field), std::string::npos) << field << " in\n" << json;
}

// A pulse not seen on the wire was still sent: it counts among the pulses, and apart.
TEST(PulseReport, FiguresOfTheEchoesOfALoopback) {
    // The echoes are 1.3, 1.1 and 1.2 ms in file order; sorted, p50 is rank 2 (1.5 rounded up) and
    // p99 rank 3. The bounds against UTC go the same way: 2.1, 2.2 and 2.3 ms.
    const PulseFigures figures = pulseFigures(joinPeriod({readPulseLog(test::kLoopbackDay, "c.csv")}, {}, {}));
    EXPECT_EQ(figures.skippedRows, 0);
    EXPECT_EQ(figures.edge.count, 5);
    // A result of no-echo is not a failed call: the pulse went out, so it stays in the edge count
    // and adds to `noEcho` instead.
    EXPECT_EQ(figures.failed, 0);
    EXPECT_EQ(figures.echo.count, 3);
    EXPECT_EQ(figures.echo.p50Ns, 1'200'000);
    EXPECT_EQ(figures.echo.p99Ns, 1'300'000);
    EXPECT_EQ(figures.echo.maxNs, 1'300'000);
    // The day's first row ends before the echo column. It counts neither as an echo nor as a
    // missing one, which is why 3 and 1 do not add up to the 5 edges.
    EXPECT_EQ(figures.echo.noEcho, 1);
    EXPECT_EQ(figures.echo.p50UtcBoundNs, 2'200'000);
    EXPECT_EQ(figures.echo.maxUtcBoundNs, 2'300'000);
    const std::string json = figuresJson(figures);
    for (const char* field : {"\"echo\": {", "\"p50_ns\": 1200000", "\"max_ns\": 1300000", "\"no_echo\": 1",
                              "\"p50_utc_bound_ns\": 2200000", "\"max_utc_bound_ns\": 2300000"})
        EXPECT_NE(json.find(field), std::string::npos) << field << " in\n" << json;
    // A log without a loopback still has the echo fields in its JSON, with a zero count, so a
    // reader of the JSON need not test for their presence.
    EXPECT_NE(figuresJson(pulseFigures(fixturePeriod())).find("\"no_echo\": 0"), std::string::npos);
}

// The start belongs to the period and the end does not. The edge at 00:00:00 is kept and the one
// at 00:00:07 is left out, which leaves 2000000 and -5000; the failed edge at 00:00:02 is not
// counted as sent.
TEST(PulseReport, APeriodKeepsTheRowsFromItsStartUpToItsEnd) {
    const PulseFigures figures = pulseFigures(fixturePeriod(utc("2026-12-16"), utc("2026-12-16T00:00:07")));
    EXPECT_EQ(figures.edge.count, 2);
    EXPECT_EQ(figures.preTrigger.count, 0);
    // Without any value a percentile is absent rather than 0, since 0 would read as a pulse
    // exactly on time.
    EXPECT_FALSE(figures.preTrigger.p50Ns.has_value());
    EXPECT_EQ(figures.skippedRows, 2) << "unreadable rows have no time: they count whatever the period";
}

// The second argument is in thousandths, and the rank is the count times it, divided by 1000 and
// rounded up. Of 100 values 999 gives 99.9, hence rank 100, while 990 gives exactly 99.
TEST(PulseReport, NearestRankPercentiles) {
    std::vector<std::int64_t> hundred(100);
    for (int i = 0; i < 100; ++i)
        hundred[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(status::nearestRank(hundred, 500), 50);
    EXPECT_EQ(status::nearestRank(hundred, 990), 99);
    EXPECT_EQ(status::nearestRank(hundred, 999), 100);
    // A single value is every percentile of itself: rank 0.5 rounds up to 1, never down to 0,
    // which would point before the first element.
    EXPECT_EQ(status::nearestRank(std::vector<std::int64_t>{7}, 500), 7);
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores,
// as GoogleTest asks.
struct RefusedCase {
    const char* name;
    const char* text;
    const char* refusal;
};

class RefusedText : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedText, IsNamedWithItsLine) {
    const LogRead read = readPulseLog(GetParam().text, "x.csv");
    // The word "read" stands in when the text was accepted, so a missing refusal shows up as a
    // plain mismatch instead of an access to an empty optional.
    EXPECT_EQ(read.refusal.value_or("read"), GetParam().refusal);
    // A refused text must hand over no rows at all, so that a caller cannot mix part of a foreign
    // file into the figures.
    EXPECT_TRUE(read.rows.empty());
}

// The verdict falls on the first line in all three cases. The last one holds a perfectly good row,
// which still does not make a pulse log without the header above it.
INSTANTIATE_TEST_SUITE_P(
    PulseReport, RefusedText,
    testing::Values(RefusedCase{"Empty", "", "x.csv:1: not a pulse log (the file is empty)"},
                    RefusedCase{"OtherCsv", "name,value\nport,COM1\n",
                                "x.csv:1: not a pulse log (its first line is not \"utc_time,kind,lateness_ns,...\")"},
                    RefusedCase{"RowsWithoutHeader", "2026-12-16T00:00:07.000000Z,edge,4000,completion,3000,ok\n",
                                "x.csv:1: not a pulse log (its first line is not \"utc_time,kind,lateness_ns,...\")"}),
    [](const auto& info) { return info.param.name; });

struct VersionCase {
    const char* name;
    const char* row;  // under the header of the version that wrote it
    // Empty means that the row lacks the column or leaves its field blank. That differs from 0,
    // which is a value: the InstantPulse case has a set width of 0 and no width on the wire.
    std::optional<std::int64_t> periodNs, setWidthNs, wireWidthNs;
};

// The rows of the six first columns (logs written before the schedule's columns),
// of today's columns, and of a later version's with a column more.
TEST(PulseReport, ReadsTheRowsOfEveryVersionOfTheLog) {
    const VersionCase cases[] = {
        {"SixColumns", "2026-12-16T00:00:07.000000Z,edge,4000,completion,3000,ok", {}, {}, {}},
        {"Today", "2026-12-16T00:00:07.000000Z,edge,4000,completion,3000,ok,300000000000,100000000,100020000",
         300'000'000'000, 100'000'000, 100'020'000},
        {"InstantPulse",
         "2026-12-16T00:00:07.000000Z,edge,4000,completion,3000,ok,1000000000,0,",
         1'000'000'000,
         0,
         {}},
        {"ALaterColumn",
         "2026-12-16T00:00:07.000000Z,edge,4000,completion,3000,ok,1000000000,0,,77",
         1'000'000'000,
         0,
         {}},
    };
    for (const VersionCase& c : cases) {
        // Only the beginning of the header is the real one here; the rest is ",...". A header is
        // therefore accepted by how it starts, which is what lets a log with more columns be read.
        const LogRead read =
            readPulseLog(std::string(formats::kPulseLogHeaderStart) + ",...\n" + c.row + "\n", "x.csv");
        // The assertion has to stop the test when there is no row, because rows[0] is read just
        // below.
        ASSERT_EQ(read.rows.size(), 1u) << c.name;
        EXPECT_EQ(read.skippedRows, 0) << c.name;
        const LogRow& row = read.rows[0];
        EXPECT_EQ(row.kind, RowKind::Edge) << c.name;
        EXPECT_EQ(row.latenessNs, 4'000) << c.name;
        EXPECT_EQ(row.periodNs, c.periodNs) << c.name;
        EXPECT_EQ(row.setWidthNs, c.setWidthNs) << c.name;
        EXPECT_EQ(row.wireWidthNs, c.wireWidthNs) << c.name;
    }
}

struct LimitCase {
    const char* name;
    std::string text;
    // How many rows must be kept and how many must be skipped; together they account for the rows
    // below the header in a case's text.
    std::size_t rows;
    std::int64_t skipped;
};

// Rows at their types' limits are skipped and counted, never computed with: the
// figures and the picture take the difference of any two times and the size of
// any lateness in nanoseconds, so the log's times are read from 1970 to 2199 and
// its durations up to a day either way. Every line end is one: LF, CR LF and CR alone.
TEST(PulseReport, RowsPastTheirTypesAreSkippedAndCountedAndEveryLineEndEndsALine) {
    const std::string header = formats::pulseLogHeaderText();
    // A good row placed after the bad one in most cases shows that reading goes on past a skipped
    // row. It stops at the sixth column, so PeriodAtInt64Min can append its own period to it.
    const std::string row = "2026-12-16T00:00:07.000000Z,edge,4000,completion,3000,ok";
    // The cases lie on or next to a limit: 9223372036854775808 is one more than a signed 64-bit
    // integer holds, and 1969-12-31T23:59:59.999999 is a microsecond too early. An hour early,
    // -3600000000000 ns, is well within a day and is kept. In PeriodAtInt64Min one bad column
    // drops the whole row. The last case mixes the line ends and has none after its final row,
    // which counts all the same.
    const LimitCase cases[] = {
        {"Before1677", header + "\n1600-01-01T00:00:00.000000Z,edge,1,entry,,ok\n" + row + "\n", 1, 1},
        {"After2262", header + "\n2263-01-01T00:00:00.000000Z,edge,1,entry,,ok\n" + row + "\n", 1, 1},
        {"Before1970", header + "\n1969-12-31T23:59:59.999999Z,missed-edge,,,,missed\n" + row + "\n", 1, 1},
        {"From2200", header + "\n2200-01-01T00:00:00.000000Z,missed-edge,,,,missed\n" + row + "\n", 1, 1},
        {"LatenessAtInt64Min",
         header + "\n2026-12-16T00:00:06.000000Z,edge,-9223372036854775808,entry,,ok\n" + row + "\n", 1, 1},
        {"LatenessAtInt64Max",
         header + "\n2026-12-16T00:00:06.000000Z,edge,9223372036854775807,entry,,ok\n" + row + "\n", 1, 1},
        {"LatenessPastInt64", header + "\n2026-12-16T00:00:06.000000Z,edge,9223372036854775808,entry,,ok\n", 0, 1},
        {"PeriodAtInt64Min", header + "\n" + row + ",-9223372036854775808,0,\n", 0, 1},
        {"ALatenessOfAnHour", header + "\n2026-12-16T00:00:06.000000Z,edge,-3600000000000,entry,,ok\n", 1, 0},
        {"CrOnlyLineEnds", header + "\r" + row + "\r" + row + "\r", 2, 0},
        {"CrLfLineEnds", header + "\r\n" + row + "\r\n" + row + "\r\n", 2, 0},
        {"MixedLineEnds", header + "\n" + row + "\r" + row + "\r\n" + row, 3, 0},
    };
    for (const LimitCase& c : cases) {
        const LogRead read = readPulseLog(c.text, "x.csv");
        // A row past its limits is no ground to refuse the file: the refusal stays empty and the
        // loss shows in skippedRows alone.
        EXPECT_FALSE(read.refusal.has_value()) << c.name;
        EXPECT_EQ(read.rows.size(), c.rows) << c.name;
        EXPECT_EQ(read.skippedRows, c.skipped) << c.name;
        const PulseFigures figures = pulseFigures(joinPeriod({read}, {}, {}));
        // Rows kept in these cases are edges sent with "ok", so the counts must add up to the rows
        // kept; a skipped missed-edge that still reached the figures would make the sum too large.
        EXPECT_EQ(figures.edge.count + figures.edge.missed, static_cast<std::int64_t>(c.rows)) << c.name;
    }
}

TEST(PulseReport, AUserTimePastWhatTheLogCountsIsRefused) {
    // The first two dates are the days on which a signed 64-bit count of nanoseconds from 1970
    // runs out on either side; the last two lie just outside the narrower range from 1970 to 2199
    // that applies here.
    for (const char* text :
         {"1677-09-21", "2262-04-12", "0001-01-01", "9999-12-31T23:59:59Z", "1969-12-31T23:59:59Z", "2200-01-01"})
        EXPECT_FALSE(parseUtcTime(text).has_value()) << text;
    // Both ends of the accepted range: the first instant of 1970 and the last nanosecond of 2199.
    for (const char* text : {"1970-01-01", "2199-12-31T23:59:59.999999999Z"})
        EXPECT_TRUE(parseUtcTime(text).has_value()) << text;
}

// Rows whose time or lateness a nanosecond count of 64 bits cannot hold: ordered,
// kept in a period and counted as any other, and drawn at the edge of what the
// picture can span, without any sum past the type.
TEST(PulseReport, RowsAtTheTypesLimitsAreOrderedCountedAndDrawn) {
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    // The rows are put in by hand because readPulseLog would skip them; joinPeriod, pulseFigures
    // and the drawing must cope with them on their own.
    LogRead day;
    day.rows = {{utc("2500-01-01"), RowKind::Edge, kMost},
                {utc("1500-01-01"), RowKind::Edge, kLeast},
                {utc("9999-12-31T23:59:59.999999999Z"), RowKind::PreTrigger, -5},
                {utc("2026-12-16T00:00:00"), RowKind::Edge, 1'000},
                {utc("0000-01-01"), RowKind::PreTrigger, kLeast, true}};
    const PulsePeriod all = joinPeriod({day}, {}, {});
    // The first four characters of a timestamp are its year, which is enough to tell the five rows
    // apart.
    std::vector<std::string> order;
    for (const LogRow& row : all.rows)
        order.push_back(text::utcTimestampText(row.at).substr(0, 4));
    EXPECT_EQ(order, (std::vector<std::string>{"0000", "1500", "2026", "2500", "9999"}));
    // The start alone keeps 2026, 2500 and 9999; the end alone keeps 0000 and 1500. Comparing
    // these times as 64-bit nanoseconds would overflow and break both the order and the cut.
    EXPECT_EQ(joinPeriod({day}, utc("2026-01-01"), {}).rows.size(), 3u);
    EXPECT_EQ(joinPeriod({day}, {}, utc("2026-01-01")).rows.size(), 2u);

    const PulseFigures figures = pulseFigures(all);
    EXPECT_EQ(figures.edge.count, 3);
    // The middle of the three edges, rank 2 (1.5 rounded up). The sort has to compare the least
    // and the greatest value without subtracting one from the other, since their difference does
    // not fit the type.
    EXPECT_EQ(figures.edge.p50Ns, 1'000);
    EXPECT_EQ(figures.edge.maxNs, kMost);
    // Of the two pre-triggers, the least value and -5, p50 is rank 1 and so the least value
    // itself.
    EXPECT_EQ(figures.preTrigger.p50Ns, kLeast);
    // The digits must be exact: passed through a double, this maximum would come out as
    // 9223372036854775808.
    EXPECT_NE(figuresJson(figures).find("\"max_ns\": 9223372036854775807"), std::string::npos);
    // The least value has no positive counterpart in 64 bits, so its text cannot be made by
    // negating it first. In milliseconds it is -9223372036854.775808, which two decimals round to
    // .78.
    EXPECT_EQ(text::durationText(std::chrono::nanoseconds{kLeast}, text::DurationDetail::Figure),
              "-9223372036854.78 ms");
    EXPECT_EQ(text::durationText(std::chrono::nanoseconds{kMost}, text::DurationDetail::Figure), "9223372036854.78 ms");

    const ReportPicture picture = reportPicture(all, {}, {});
    // The span is drawn in to whole days that a 64-bit nanosecond count from 1970 can hold. That
    // count begins shortly after midnight on 1677-09-21, so the first full midnight is that of the
    // 22nd; on the other side the last midnight is that of 2262-04-11.
    EXPECT_EQ(text::utcTimestampText(picture.span.start), "1677-09-22T00:00:00.000000Z");
    EXPECT_EQ(text::utcTimestampText(picture.span.end), "2262-04-11T00:00:00.000000Z");
    const QRectF plot(0, 0, 1000, 100);
    // Times outside the span are held at the plot's left and right edges, 0 and 1000, instead of
    // landing outside it.
    EXPECT_EQ(timeX(utc("1500-01-01"), picture.span, plot), 0);
    EXPECT_EQ(timeX(utc("9999-12-31"), picture.span, plot), 1000);
    // The span reaches about 292 years to either side of 1970, so 1970 falls in the middle of the
    // plot, to within a pixel.
    EXPECT_NEAR(timeX(utc("1970-01-01"), picture.span, plot), 500, 1);
    // Even the most extreme lateness must not be placed above the plot's top edge, which is y = 0
    // here.
    for (const std::int64_t lateness : {kLeast, kMost})
        EXPECT_GE(latenessY(lateness, plot), 0) << lateness;
    const QImage image = pulseReportImage(QSize(kReportWidthPx, kReportHeightPx), picture);
    EXPECT_FALSE(image.isNull());
    EXPECT_FALSE(pulseReportBytes("limits.svg", picture).empty());
}

struct TimeCase {
    const char* text;
    const char* read;  // empty when refused
};

TEST(PulseReport, TimesAsTheLogWritesThemAndAsAUserTypesThem) {
    // The "Z", the seconds and the whole time of day may be left out, and a space may stand for
    // the "T". Refused are a 29 February outside a leap year, the hour 24, a point without digits
    // after it and a time without its date.
    const TimeCase cases[] = {{"2026-12-15T08:30:01.000250Z", "2026-12-15T08:30:01.000250Z"},
                              {"2026-12-15 08:30", "2026-12-15T08:30:00.000000Z"},
                              {"2026-12-15", "2026-12-15T00:00:00.000000Z"},
                              {"2024-02-29T23:59:59Z", "2024-02-29T23:59:59.000000Z"},
                              {"2026-02-29", ""},
                              {"2026-12-15T24:00", ""},
                              {"2026-12-15T08:30:01.Z", ""},
                              {"08:30", ""}};
    for (const TimeCase& c : cases) {
        const auto time = parseUtcTime(c.text);
        // A refused time becomes the empty text, so one comparison covers both outcomes.
        EXPECT_EQ(time ? text::utcTimestampText(*time) : "", c.read) << c.text;
    }
}

// The picture of the fixture, drawn as the command line draws it.
ReportPicture fixturePicture() {
    // The host and the sources are not part of the period, so they are filled in after
    // reportPicture, before anything is drawn.
    ReportPicture picture = reportPicture(fixturePeriod(), {}, {});
    picture.host = "lab-7";
    picture.sources = "a.csv, b.csv";
    return picture;
}

// Whether a pixel within `radius` of `at` matches `test`.
template <typename Test>
bool anyPixelNear(const QImage& image, QPointF at, int radius, Test test) {
    // The search covers a square, not a circle: a radius of 1 looks at 9 pixels, a radius of 3 at
    // 49. It makes up for the fraction of a pixel cut off below and for antialiasing.
    for (int dx = -radius; dx <= radius; ++dx) {
        for (int dy = -radius; dy <= radius; ++dy) {
            const QPoint p(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy);
            // Pixels outside the image are passed over, so a point wholly outside it matches
            // nothing, whatever the test.
            if (image.rect().contains(p) && test(image.pixelColor(p)))
                return true;
        }
    }
    return false;
}

// Lightness runs from 0 to 255 and is the mean of the largest and the smallest channel. The
// classes are not exclusive: a dark red of 180, 40, 40 has a lightness of 110 and is both ink and
// trouble.
bool isInk(const QColor& c) { return c.lightness() < 120; }
bool isTrouble(const QColor& c) { return c.red() > 120 && c.green() < 90 && c.blue() < 90; }
bool isPaper(const QColor& c) { return c.lightness() > 245; }

TEST(PulseReport, ThePictureHasItsMarksWhereTheFixturePutsThem) {
    const ReportPicture picture = fixturePicture();
    const QImage image = pulseReportImage(QSize(kReportWidthPx, kReportHeightPx), picture);
    ASSERT_EQ(image.size(), QSize(1600, 900));
    // The layout must be asked for at the image's own size, since the expected points are taken
    // from it. They then follow the plot when its margins change.
    const ReportLayout layout = reportLayout(QSizeF(image.size()));
    const QRectF& plot = layout.timePlot;
    const auto at = [&](const char* time, std::int64_t latenessNs) {
        return QPointF(timeX(utc(time), picture.span, plot), latenessY(latenessNs, plot));
    };
    EXPECT_TRUE(anyPixelNear(image, at("2026-12-16T00:00:00", 2'000'000), 1, isInk)) << "the 2 ms edge";
    EXPECT_TRUE(anyPixelNear(image, at("2026-12-15T23:59:58", 1'000), 1, isInk)) << "the 1 µs edge";
    EXPECT_TRUE(anyPixelNear(image, at("2026-12-16T00:00:01", -5'000), 2, isInk)) << "the early entry, hollow: its rim";
    // Early is told from late: below the target's line, and nothing at the same lateness late.
    EXPECT_GT(latenessY(-5'000, plot), latenessY(0, plot) + 40);
    // y grows downwards, so a late edge has the smaller y. Early and late by 5 µs must each lie
    // more than 40 pixels from the line of zero lateness.
    EXPECT_LT(latenessY(5'000, plot), latenessY(0, plot) - 40);
    // The early edge must not also be drawn as if late, which is what a scale working on the size
    // of the lateness alone would do.
    EXPECT_TRUE(anyPixelNear(image, at("2026-12-16T00:00:01", 5'000), 3, isPaper)) << "no mark late";
    EXPECT_TRUE(anyPixelNear(image, at("2026-12-15T23:59:58", 30'000'000), 3, isPaper)) << "nothing drawn there";
    // The port was lost at 00:00:02: a line there, and hatching until it came back at 00:00:05.
    EXPECT_TRUE(anyPixelNear(image, at("2026-12-16T00:00:02", 300), 1, isTrouble));
    // Halfway between the loss at 00:00:02 and the return at 00:00:05, at a lateness where the
    // fixture has no pulse, so what is found there can only come from the hatching.
    const QPointF lost = at("2026-12-16T00:00:03.500", 300'000);
    // Both dark and blank pixels are needed within 3 pixels: a solid fill would fail on the paper,
    // an empty area on the ink.
    EXPECT_TRUE(anyPixelNear(image, lost, 3, isInk) && anyPixelNear(image, lost, 3, isPaper)) << "hatched";
    // The limit of 200 is looser than isInk's 120, so that even faint hatching would be noticed.
    EXPECT_TRUE(anyPixelNear(image, at("2026-12-15T23:59:58.500", 300'000), 3,
                             [](const QColor& c) { return c.lightness() < 200; }) == false)
        << "no hatching before the loss";
    // Misses, failures and held edges have no place on the lateness scale here; they are looked
    // for on strips of their own, with x from the time axis and y from the middle of the strip.
    const double missedX = timeX(utc("2026-12-16T00:00:04"), picture.span, plot);
    EXPECT_TRUE(anyPixelNear(image, QPointF(missedX, layout.missedRow.center().y()), 2, isTrouble)) << "the miss";
    const double failedX = timeX(utc("2026-12-16T00:00:02"), picture.span, plot);
    EXPECT_TRUE(anyPixelNear(image, QPointF(failedX, layout.failedRow.center().y()), 1, isTrouble)) << "the failure";
    const double heldX = timeX(utc("2026-12-16T00:00:06"), picture.span, plot);
    EXPECT_TRUE(anyPixelNear(image, QPointF(heldX, layout.heldRow.center().y()), 3, isInk)) << "the held edge";
}

// The texts drawn in a picture of `picture` at the PNG's size that begin with `start`.
std::vector<std::string> textsStarting(const ReportPicture& picture, const QString& start) {
    QImage image(QSize(kReportWidthPx, kReportHeightPx), QImage::Format_RGB32);
    // The painter is declared after the image so that it is destroyed first; a QPainter must not
    // outlive the device it paints on.
    QPainter painter(&image);
    std::vector<std::string> found;
    // Drawing returns the texts it has put down, so wording and figures can be compared as strings
    // without reading them from pixels.
    for (const DrawnText& drawn : drawPulseReport(painter, QSizeF(image.size()), picture)) {
        if (drawn.text.startsWith(start))
            found.push_back(drawn.text.toStdString());
    }
    return found;
}

// With a loopback each echo is drawn where it came back, beside its call's
// lateness; a pulse not seen on the wire is marked on the strip; and the header
// gives the echoes' own figures and the bound against UTC.
TEST(PulseReport, TheEchoesAreDrawnBesideTheCallsLatenessWithTheirFigures) {
    const ReportPicture picture =
        reportPicture(joinPeriod({readPulseLog(test::kLoopbackDay, "c.csv")}, {}, {}), {}, {});
    const QImage image = pulseReportImage(QSize(kReportWidthPx, kReportHeightPx), picture);
    const ReportLayout layout = reportLayout(QSizeF(image.size()));
    const QRectF& plot = layout.timePlot;
    const auto at = [&](const char* time, std::int64_t latenessNs) {
        return QPointF(timeX(utc(time), picture.span, plot), latenessY(latenessNs, plot));
    };
    // Echoes are told from ink and trouble by their hue: green has to lead red by more than 40 and
    // blue by more than 30.
    const auto isEcho = [](const QColor& c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 30; };
    // An echo is expected at the time of its own pulse, with the echo's delay in place of the
    // lateness, so two marks stand in one column: for the first, 1.3 ms and 2 µs.
    for (const auto& [time, echoNs] :
         {std::pair{"2026-12-17T08:00:01", 1'300'000}, std::pair{"2026-12-17T08:00:02", 1'100'000},
          std::pair{"2026-12-17T08:00:04", 1'200'000}}) {
        EXPECT_TRUE(anyPixelNear(image, at(time, echoNs), 1, isEcho)) << "the echo at " << time;
        EXPECT_TRUE(anyPixelNear(image, at(time, 2'000), 1, isInk)) << "its call's lateness at " << time;
    }
    // The search for something absent uses the wider radius of 6, so that a mark slightly out of
    // place is still caught.
    EXPECT_FALSE(anyPixelNear(image, at("2026-12-17T08:00:03", 1'200'000), 6, isEcho)) << "no echo came";
    const auto stripAt = [&](const char* time) {
        return QPointF(timeX(utc(time), picture.span, plot), layout.noEchoRow.center().y());
    };
    // This mark is hollow, so its middle shows no colour; the radius has to reach its rim.
    EXPECT_TRUE(anyPixelNear(image, stripAt("2026-12-17T08:00:03"), 6, isTrouble)) << "the no-echo: its rim";
    EXPECT_FALSE(anyPixelNear(image, stripAt("2026-12-17T08:00:02"), 6, isTrouble)) << "that one came back";
    // The edges' histogram outlines the echoes' bin beside the calls' own, which holds none.
    const QRectF& histogram = layout.edgeHistogram;
    // The 71 has to match the number of bins the histogram is drawn with; otherwise binFoot points
    // into the wrong bin.
    const double binPx = histogram.width() / 71;
    // The lateness is snapped to the middle of its bin: a value 7.3 bins from the left gives 7,
    // then 7.5 bin widths. The point lies 3 pixels above the foot, where even a low bar reaches.
    const auto binFoot = [&](std::int64_t ns) {
        return QPointF(
            histogram.left() + (std::floor((latenessX(ns, histogram) - histogram.left()) / binPx) + 0.5) * binPx,
            histogram.bottom() - 3);
    };
    // Half a bin reaches from the middle to the outline at the bin's sides. The check below stops
    // a pixel short, so that it does not pick up the outline of a neighbour.
    EXPECT_TRUE(anyPixelNear(image, binFoot(1'200'000), static_cast<int>(binPx / 2), isEcho)) << "the echoes' bin";
    EXPECT_FALSE(anyPixelNear(image, binFoot(2'000), static_cast<int>(binPx / 2) - 1, isEcho)) << "the calls' bin";
    EXPECT_EQ(textsStarting(picture, QStringLiteral("Edge: pulses")),
              std::vector<std::string>{"Edge: pulses per lateness (log), 5 sent, 3 echoes outlined"});

    // These are the figures of the echoes, not of the calls, whose lateness is 2 µs throughout.
    // The bound's p50 and maximum are the 2.2 and 2.3 ms of the last column.
    EXPECT_EQ(textsStarting(picture, QStringLiteral("On the wire")),
              std::vector<std::string>{"On the wire: 3 echoed   p50 1.20 ms   p99 1.30 ms   max 1.30 ms   1 no-echo"
                                       "   UTC bound p50 \u00b12.20 ms, max \u00b12.30 ms"});
    // Without a loopback the line is still drawn and says so, instead of showing zeros.
    EXPECT_EQ(textsStarting(fixturePicture(), QStringLiteral("On the wire")),
              std::vector<std::string>{"On the wire: no loopback read in this period"});
}

TEST(PulseReport, SvgAndPngFilesAreWrittenWhole) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ReportPicture picture = fixturePicture();
    const std::string png = folder.filePath(QStringLiteral("day.png")).toStdString();
    // savePulseReport returns nothing on success and the reason on failure. The ending of the name
    // chooses the format, PNG here and SVG below.
    ASSERT_EQ(savePulseReport(test::diskFiles(), png, picture), std::nullopt);
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(1600, 900));

    const QString svg = folder.filePath(QStringLiteral("day.svg"));
    ASSERT_EQ(savePulseReport(test::diskFiles(), svg.toStdString(), picture), std::nullopt);
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int elements = 0;
    bool titled = false;
    QString root;
    while (!xml.atEnd()) {
        // The first start element is the root; the count that goes on from there later shows that
        // a real drawing was written and not just an empty frame.
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (++elements == 1)
                root = xml.name().toString();
        }
        if (xml.isCharacters() && xml.text().contains(QStringLiteral("Pulse log, 2026-12-15 23:59:57")))
            titled = true;
    }
    // The loop also ends at the first XML error, since atEnd() is true then too, so
    // well-formedness has to be asked for separately.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(root, QStringLiteral("svg"));
    EXPECT_TRUE(titled);
    EXPECT_GT(elements, 50);

    // The folders "no/such" do not exist, so the write must fail, and the reason must begin with
    // the path that was asked for.
    const auto refused =
        savePulseReport(test::diskFiles(), folder.filePath(QStringLiteral("no/such/day.png")).toStdString(), picture);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("no/such/day.png: "), std::string::npos) << *refused;
}

// Names from outside, with markup, quotes and a control character: the SVG stays
// well-formed and says them as they are, the control character as U+FFFD.
TEST(PulseReport, TheSvgIsWellFormedWhateverTheNames) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ReportPicture picture = fixturePicture();
    // The escape \x07 ends at the dot because a hex escape takes in all the hex digits that
    // follow; a name going on with a letter from a to f would be swallowed into it.
    picture.sources = "a&b.csv, <desc>x</desc>\"'.csv, bell\x07.csv";
    picture.host = "lab<7>&\x01";
    const QString svg = folder.filePath(QStringLiteral("names.svg"));
    ASSERT_EQ(savePulseReport(test::diskFiles(), svg.toStdString(), picture), std::nullopt);
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString description;
    QString header;
    while (!xml.atEnd()) {
        // readElementText moves the reader to the end of its element, so the loop goes on from
        // there and the text is not met a second time.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("desc"))
            description = xml.readElementText();
        else if (xml.name() == QLatin1String("text"))
            if (const QString line = xml.readElementText(); line.startsWith(QLatin1String("Host")))
                header = line;
    }
    // This comes before the comparisons because a document that broke off would leave both strings
    // empty and hide the real cause.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    // Markup comes back as it was given, since the parser undoes the escaping. The control
    // character cannot: XML 1.0 does not allow U+0007 even as a character reference, hence the
    // U+FFFD.
    EXPECT_EQ(description, QStringLiteral("a&b.csv, <desc>x</desc>\"'.csv, bell\uFFFD.csv"));
    EXPECT_EQ(header, QStringLiteral("Host lab<7>&\uFFFD   a&b.csv, <desc>x</desc>\"'.csv, bell\uFFFD.csv"));
}

// How the chart gathers marks: one per cell, a column of them one run, the port's
// stretches that meet one stretch, and a loss without its return hatched to the end.
TEST(PulseReport, TheChartGathersMarksIntoItsPixels) {
    // A span of a whole day makes a second tiny: in a picture 1600 pixels wide it is less than
    // 0.02 pixels, so rows a few seconds apart share a cell.
    const ReportSpan span{utc("2026-12-16"), utc("2026-12-17")};
    const ReportLayout layout = reportLayout(QSizeF(kReportWidthPx, kReportHeightPx));
    const double secondPx = layout.timePlot.width() / os::UtcSample::kSecondsPerDay;
    PulsePeriod period;
    const std::int64_t noon = utc("2026-12-16T12:00").seconds;
    for (int i = 0; i < 3; ++i)  // one cell: 1 ns apart in lateness, a second in time
        period.rows.push_back({{noon + i, 0}, RowKind::Edge, 10'000 + i, true});
    // Twenty marks from 100000 to 195000 ns at one instant. The loop stops short of 200000, so
    // 195000 is the top of the run expected below.
    for (std::int64_t lateness = 100'000; lateness < 200'000; lateness += 5'000)  // one column, stacked
        period.rows.push_back({{noon + 3'600, 0}, RowKind::Edge, lateness, true});
    // Lost at 7200 and 7210 seconds past noon, back at 7205 and 7215. Drawn, the two stretches
    // meet and run from 7200 to 7215.
    for (int i = 0; i < 2; ++i) {  // lost and back twice within a pixel: one stretch
        period.rows.push_back({{noon + 7'200 + i * 10, 0}, RowKind::PortLost});
        period.rows.push_back({{noon + 7'205 + i * 10, 0}, RowKind::PortBack});
    }
    period.rows.push_back({{noon + 10'800, 0}, RowKind::PortLost});
    const ChartMarks marks = chartMarks(period, span, layout);
    const auto& edges = marks.pulses[static_cast<std::size_t>(Mark::EdgeCompletion)];
    // Three pulses in one cell and twenty in one column leave two entries, in time order.
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].top, edges[0].bottom) << "three in one cell are one mark";
    // The top is the latest pulse, because y grows downwards. The position is compared to within
    // one cell, as marks are gathered by cells.
    EXPECT_NEAR(edges[1].top, latenessY(195'000, layout.timePlot), kMarkCellPx);
    EXPECT_NEAR(edges[1].bottom, latenessY(100'000, layout.timePlot), kMarkCellPx);
    // The pulse and loss positions rest on this: 20 seconds must be less than a pixel, or the two
    // losses would rightly be drawn apart.
    ASSERT_GT(secondPx * 20, 0.0);
    ASSERT_LT(secondPx * 20, 1.0) << "the two losses lie within a pixel";
    ASSERT_EQ(marks.portLost.size(), 2u);
    // The lines are gathered by pixel as well: three losses give two lines, and the two returns
    // share one.
    EXPECT_EQ(marks.lossLines.size(), 2u);
    EXPECT_EQ(marks.backLines.size(), 1u);
    // One stretch covers both outages and the gap between them, 15 seconds in all.
    EXPECT_NEAR(marks.portLost[0].to - marks.portLost[0].from, 15 * secondPx, 1e-6);
    EXPECT_EQ(marks.portLost[1].to, layout.timePlot.right()) << "lost to the end of the period";
}

// A day with a pulse and a pre-trigger each second, a miss, a held edge and a
// failed call now and then, and the port lost and back `flapsPerSecond` times a second.
PulsePeriod busyDay(int flapsPerSecond) {
    PulsePeriod day;
    const std::int64_t start = utc("2026-12-16").seconds;
    // Rows are added in time order, which matters because the result goes to reportPicture without
    // joinPeriod. The port's rows stay below 0.901 s of their second, before the next pre-trigger
    // at 0.95 s.
    for (std::int64_t s = 0; s < os::UtcSample::kSecondsPerDay; ++s) {
        const os::UtcSample second{start + s, 0};
        // A pre-trigger comes 50 ms before its second, so the first one falls on the day before,
        // at 23:59:59.95.
        day.rows.push_back({{second.seconds - 1, 950'000'000}, RowKind::PreTrigger, 2'000 + s % 11 * 150, true});
        // Of ten seconds, the one ending in 3 is a miss, the one ending in 7 a held edge and the
        // other eight are edges. The failures fall on seconds ending in 01, so they are edges too.
        const RowKind kind = s % 10 == 3 ? RowKind::MissedEdge : (s % 10 == 7 ? RowKind::HeldEdge : RowKind::Edge);
        day.rows.push_back({second, kind, kind == RowKind::Edge ? 1'000 + s % 7 * 300 : 0, true, s % 100 == 1});
        // The parameter counts the port's rows, losses and returns together: 20 gives ten of each,
        // 45 ms apart. It has to be even, or a second would end with the port lost and the next
        // begin with another loss.
        for (int flap = 0; flap < flapsPerSecond; ++flap) {
            const os::UtcSample at{second.seconds, 1'000'000 + flap * (900'000'000 / flapsPerSecond)};
            day.rows.push_back({at, flap % 2 == 0 ? RowKind::PortLost : RowKind::PortBack});
        }
    }
    return day;
}

// What a picture costs is bounded by its pixels: a day of 1.9 million rows, most of
// them the port lost and back, draws an SVG no larger than a day of a tenth of them.
TEST(PulseReport, TheSvgIsBoundedByItsPixelsNotByTheRows) {
    // With 2 and 20 port rows a second the days have 345,600 and 1,900,800 rows, and ten times as
    // many port rows in the second.
    const std::size_t sparse = pulseReportBytes("day.svg", reportPicture(busyDay(2), {}, {})).size();
    const std::size_t dense = pulseReportBytes("day.svg", reportPicture(busyDay(20), {}, {})).size();
    EXPECT_LT(sparse, 1024u * 1024) << "bytes";
    // A tenth more is allowed because the denser day may fill a few more pixels; a size that
    // followed the rows would be several times larger.
    EXPECT_LE(dense, sparse + sparse / 10) << "bytes";
}

struct ProgramRun {
    // The -1 remains when the program did not start or did not finish, so it cannot be mistaken
    // for the exit statuses 0, 1 and 2 checked below.
    int status = -1;
    std::string output;
    std::string errors;
};

// The built program with `arguments`, without a display, as a user runs it.
ProgramRun runProgram(const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables the program cannot lean on the session's display or on a platform
    // plugin chosen by the test's environment.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(OSTRELO_EXECUTABLE), arguments);
    // False covers both a program that never started and one still running after 60 seconds; the
    // default result then fails the status check of the caller.
    if (!program.waitForFinished(60'000))
        return {};
    return {program.exitCode(), program.readAllStandardOutput().toStdString(),
            program.readAllStandardError().toStdString()};
}

TEST(PulseReport, TheCommandLineDrawsAndCountsTheDayFiles) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto write = [&](const char* name, const char* text) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // The name is copied out before the file object goes away, and its destructor closes the
        // file, so the text is on disk before the program is started.
        return file.fileName();
    };
    const QString first = write("pulses-2026-12-15.csv", test::kFirstDay);
    const QString second = write("pulses-2026-12-16.csv", test::kSecondDay);
    const QString settings = write("ostrelo.ini", "[Initial]\nPort=COM4\n");

    // The days are given in the wrong order once more. From the 16th on three edges were sent,
    // 2000000, -5000 and 4000 ns, the first of them exactly at the start asked for.
    const ProgramRun json = runProgram({"--report", second, first, "--json", "--from", "2026-12-16"});
    EXPECT_EQ(json.status, 0) << json.errors;
    EXPECT_NE(json.output.find("\"count\": 3"), std::string::npos) << json.output;
    EXPECT_NE(json.output.find("\"from\": \"2026-12-16T00:00:00.000000Z\""), std::string::npos) << json.output;

    const QString picture = folder.filePath(QStringLiteral("days.png"));
    const ProgramRun drawn = runProgram({"--report", first, second, "--output", picture});
    EXPECT_EQ(drawn.status, 0) << drawn.errors;
    EXPECT_GE(QImage(picture).width(), 1600);

    const ProgramRun early = runProgram({"--report", first, "--json", "--from", "1600-01-01"});
    // Status 2 stands for an argument that cannot be used, 1 further down for a file that is
    // refused.
    EXPECT_EQ(early.status, 2);
    EXPECT_NE(early.errors.find("ostrelo: --from: '1600-01-01' is outside the years the pulse log is read in, 1970 "
                                "to 2199.\n"),
              std::string::npos)
        << early.errors;

    // One foreign file refuses the whole run although the first file is good: nothing goes to the
    // standard output, so no figures of only part of the input can be taken for the whole.
    const ProgramRun refused = runProgram({"--report", first, settings, "--json"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "");
    EXPECT_NE(refused.errors.find(settings.toStdString() + ":1: not a pulse log"), std::string::npos) << refused.errors;
}

}  // namespace
}  // namespace ostrel::report
