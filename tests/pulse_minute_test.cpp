// The strip chart's data: a minute of engine events in, one mark each out,
// placed by age and by lateness on the log scale.
#include "status/PulseMinute.h"

#include <cerrno>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "headless/HeadlessStatus.h"
#include "status/PulseHealth.h"
#include "status/PulseLight.h"
#include "status/StatusGrid.h"
#include "support/EngineEvents.h"
#include "support/FakePlatform.h"

using namespace ostrel::status;

namespace ostrel::timing {
namespace {

using Kind = EngineEventKind;
using test::FakePlatform;

// The hour is fixed at 14, so a test names just the minute, the second and, if need be, the
// milliseconds.
os::UtcSample at(int minute, int second, int ms = 0) { return FakePlatform::at(14, minute, second, ms); }

using test::engineEvent;
using test::sentPulse;

TEST(PulseMinute, AMinuteOfPulsesGivesOneMarkEachOldestFirst) {
    PulseMinute minute;
    for (int second = 0; second < 60; ++second) {
        // Subtracted in nanoseconds because the pre-trigger of second 0 falls in the minute
        // before, at 13:59:59.950.
        const os::UtcSample preTarget = os::UtcSample::fromNanoseconds(at(0, second).totalNanoseconds() - 50'000'000);
        minute.record(sentPulse(Kind::PreTriggerPulse, preTarget, 1'000));
        minute.record(sentPulse(Kind::EdgePulse, at(0, second), 1'000));
    }
    // 120 pulses go in, and at 14:00:59.960 the oldest is 60.01 s old. The youngest is the edge of
    // :59, 0.96 s old, and before it comes its pre-trigger of :58.950, 1.01 s old.
    const std::vector<ChartMark> marks = minute.marks(at(0, 59, 960));
    ASSERT_EQ(marks.size(), 119u) << "the pre-trigger of :00 was aimed at :59.950 of the minute before, 60.01 s ago";
    EXPECT_EQ(marks.front().kind, MarkKind::Edge);
    EXPECT_NEAR(marks.front().ageSeconds, 59.96, 1e-9);
    EXPECT_EQ(marks.back().kind, MarkKind::Edge);
    EXPECT_NEAR(marks.back().ageSeconds, 0.96, 1e-9);
    EXPECT_EQ(marks[marks.size() - 2].kind, MarkKind::PreTrigger);
    EXPECT_NEAR(marks[marks.size() - 2].ageSeconds, 1.01, 1e-9);
    for (std::size_t i = 1; i < marks.size(); ++i)
        EXPECT_GT(marks[i - 1].ageSeconds, marks[i].ageSeconds) << i;
}

TEST(PulseMinute, LatenessIsPlacedOnALogScaleFromATenthOfAMicrosecondTo50Milliseconds) {
    struct Row {
        const char* name;
        std::int64_t latenessNs;
        double level;
    };
    // The level is the number of decades above 100 ns divided by the whole range, log10(50 ms /
    // 100 ns) = 5.69897. For 10 µs that is log10(100) = 2 decades, so 2 / 5.69897 or about 0.35.
    // Sizes outside the range are held at 0 and 1.
    const std::vector<Row> rows = {
        {"at the floor", 100, 0.0},
        {"below the floor", 3, 0.0},
        {"early counts by its size", -100, 0.0},
        {"at the ceiling", 50'000'000, 1.0},
        {"past the ceiling", 400'000'000, 1.0},
        {"10 µs: 2 of 5.7 decades", 10'000, 2.0 / 5.69897},
        {"1 ms early: 4 decades", -1'000'000, 4.0 / 5.69897},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(latenessLevel(row.latenessNs), row.level, 1e-4) << row.name;
}

TEST(PulseMinute, MarksTheCompletionWhenCompensatedAndTheEntryOtherwise) {
    PulseMinute minute(true);
    // Entered 900 ns early with a call of 1,900 ns, the pulse completes 1,000 ns after its target.
    minute.record(sentPulse(Kind::EdgePulse, at(1, 0), -900, 1'900));
    minute.setCompensated(false);
    minute.record(sentPulse(Kind::EdgePulse, at(1, 1), -900, 1'900));
    const std::vector<ChartMark> marks = minute.marks(at(1, 2));
    ASSERT_EQ(marks.size(), 2u);
    // The first mark keeps its completion although compensation was switched off before the marks
    // were read: which figure counts is settled when the pulse is recorded.
    EXPECT_EQ(marks[0].latenessNs, 1'000);
    EXPECT_EQ(marks[1].latenessNs, -900);
}

TEST(PulseMinute, MissesFailuresAndPortLossAreMarkedAtTheTopAndCounted) {
    PulseMinute minute;
    // At 2 ms this is the one pulse that counts as late and also the worst of the minute. The
    // others recorded here are 500 ns off.
    minute.record(sentPulse(Kind::EdgePulse, at(2, 0), 2'000'000));
    minute.record(engineEvent(Kind::EdgeMissed, at(2, 1)));
    minute.record(engineEvent(Kind::PreTriggerMissed, at(2, 1, 950)));
    minute.record(sentPulse(Kind::EdgePulse, at(2, 2), 500, 0));
    EngineEvent failed = sentPulse(Kind::EdgePulse, at(2, 3), 500);
    // This error leaves a failed call on the chart, whereas ENODEV in the next pulse leaves
    // nothing of its own. Marking both that pulse and the loss would count one fault twice.
    failed.error = EPERM;
    minute.record(failed);
    EngineEvent lostInCall = sentPulse(Kind::EdgePulse, at(2, 4), 500);
    lostInCall.error = ENODEV;
    minute.record(lostInCall);  // the PortLost event that follows stands for it
    minute.record(engineEvent(Kind::PortLost, at(2, 4, 1), ENODEV));
    minute.record(engineEvent(Kind::PortReopenFailed, at(2, 5), ENOENT));
    minute.record(engineEvent(Kind::PortBack, at(2, 6)));
    EngineEvent soundOnly;
    soundOnly.target = at(2, 7);
    minute.record(soundOnly);

    const std::vector<ChartMark> marks = minute.marks(at(2, 8));
    std::vector<MarkKind> kinds;
    for (const ChartMark& mark : marks)
        kinds.push_back(mark.kind);
    // Ten events give six marks. The pulse that lost the port, the refused reopening, the port's
    // return and the event without a line call leave none.
    EXPECT_EQ(kinds, (std::vector<MarkKind>{MarkKind::Edge, MarkKind::Missed, MarkKind::Missed, MarkKind::Edge,
                                            MarkKind::FailedCall, MarkKind::PortLost}));
    for (const ChartMark& mark : marks)
        EXPECT_TRUE(mark.kind == MarkKind::Edge || mark.level == 1.0) << static_cast<int>(mark.kind);

    const MinuteSummary summary = minute.summary(at(2, 8));
    // Only the pulses whose call succeeded are counted, not the one that failed or the one that
    // lost the port.
    EXPECT_EQ(summary.pulses, 2);
    EXPECT_EQ(summary.latePulses, 1);
    EXPECT_EQ(summary.missedPulses, 2);
    EXPECT_EQ(summary.failedCalls, 1);
    EXPECT_EQ(summary.portLosses, 1);
    EXPECT_EQ(summary.worstLatenessNs, 2'000'000);
}

// A process stopped for seconds reports the places it stood still over in one
// event each: the minute counts every place, as the run's totals do.
TEST(PulseMinute, AMissAcrossAGapCountsEveryPlaceItStandsFor) {
    PulseMinute minute;
    EngineEvent gap = engineEvent(Kind::EdgeMissed, at(5, 1));
    // One event standing for six places, plus the single pre-trigger miss below, makes seven.
    gap.places = 6;
    minute.record(gap);
    minute.record(engineEvent(Kind::PreTriggerMissed, at(5, 1, 950)));
    EXPECT_EQ(minute.summary(at(5, 10)).missedPulses, 7);
    EngineEvent suspended = engineEvent(Kind::EdgeMissed, at(5, 11));
    // The seven earlier misses are still inside the minute, so adding them to this value would
    // overflow even 64 bits. The sum has to be capped as well as the conversion to int.
    suspended.places = std::numeric_limits<std::uint64_t>::max();
    minute.record(suspended);
    EXPECT_EQ(minute.summary(at(5, 12)).missedPulses, std::numeric_limits<int>::max()) << "saturates, never wraps";
}

TEST(PulseMinute, ForgetsWhatIsAMinuteOldAndWhatAClockStepBackLeftInTheFuture) {
    PulseMinute minute;
    // Late enough to be counted, so the summary asked for at 14:04:00 shows whether it is
    // forgotten along with its mark.
    minute.record(sentPulse(Kind::EdgePulse, at(3, 0), 5'000'000));
    minute.record(sentPulse(Kind::EdgePulse, at(3, 30), 1'000));
    EXPECT_EQ(minute.marks(at(4, 0)).size(), 1u) << "aimed exactly 60 s ago: off the chart";
    EXPECT_EQ(minute.summary(at(4, 0)).latePulses, 0);

    minute.record(sentPulse(Kind::EdgePulse, at(3, 10), 1'000));  // the clock stepped back 20 s
    const std::vector<ChartMark> marks = minute.marks(at(3, 11));
    // At 14:03:11 the marks of 3:00 and 3:10 remain, while that of 3:30 lies 19 s ahead and is
    // gone. The first was off the chart when asked at 4:00 and is back now, so reading the marks
    // at a later time must not delete them.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_NEAR(marks.back().ageSeconds, 1.0, 1e-9);
}

// The fastest schedule, a pulse every 20 ms for a minute, with one 3 ms late at its
// start: the one window keeps every pulse, and the light, the grid and the headless
// summary read the same figures from it, before and after the late one ages out.
TEST(PulseMinute, OneWindowAnswersTheLightTheGridAndTheSummaryAtFiftyPulsesASecond) {
    constexpr int kPulsesPerSecond = 50;
    constexpr int kPeriodMs = 1'000 / kPulsesPerSecond;
    constexpr int kPulses = 60 * kPulsesPerSecond;
    PulseHealth health;
    PulseMinute minute;
    // Pulse 0 is the late one, and the last, number 2,999, is aimed at 59.980 s.
    for (int i = 0; i < kPulses; ++i) {
        const int ms = i * kPeriodMs;
        const EngineEvent event = sentPulse(Kind::EdgePulse, at(0, ms / 1'000, ms % 1'000), i == 0 ? 3'000'000 : 1'000);
        health.record(event);
        minute.record(event);
    }
    // The clock state and the priority grant stay the same for both looks, so a change in the
    // light's colour comes from the pulses alone.
    os::KernelClockState synchronized;
    synchronized.unsynchronized = false;
    const os::PriorityGrant realTime{os::PriorityGrant::Kind::RealTime, 99, false};
    struct Look {
        os::UtcSample now;
        int pulses;
        LightColour colour;
        const char* farthest;
    };
    // At 59.980 s the late pulse is still 20 ms inside the window. At 60.000 s it is exactly a
    // minute old and out, which leaves 2,999 pulses with a worst of 1 µs.
    for (const Look& look : {Look{at(0, 59, 980), kPulses, LightColour::Amber, "3.0 ms after"},
                             Look{at(1, 0, 0), kPulses - 1, LightColour::Green, "1.0 µs after"}}) {
        const MinuteSummary summary = minute.summary(look.now);
        EXPECT_EQ(summary.pulses, look.pulses);
        EXPECT_EQ(minute.marks(look.now).size(), static_cast<std::size_t>(look.pulses));
        // No event is recorded between the two looks, so the turn from amber to green has to come
        // through the minute's summary.
        EXPECT_EQ(pulseLight(health.snapshot(), summary, synchronized, realTime).colour, look.colour);
        const std::string gridTip =
            statusGrid(health.snapshot(), summary, synchronized, realTime, "/dev/ttyUSB0").rows[0].toolTip;
        EXPECT_NE(gridTip.find(std::string("Farthest in the last minute: ") + look.farthest), std::string::npos)
            << gridTip;
        const std::string line = headless::summaryLine(health.snapshot(), summary, synchronized, 0);
        EXPECT_NE(line.find(std::string("worst 60 s ") + look.farthest), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace ostrel::timing
