// The pulse schedule's words, its checks of what goes together, and the grid
// arithmetic: where the first pulse at or after a time lies, on each scale.
#include <gtest/gtest.h>

#include "pulse/PulseGrid.h"
#include "pulse/PulseSchedule.h"
#include "support/EngineFakes.h"

using namespace ostrel;
using namespace std::chrono_literals;
using pulse::PulseGrid;
using pulse::PulseSchedule;
using pulse::PulseShape;
using pulse::TimeScale;
using test::simNs;

namespace {

// Times are UTC nanoseconds, also for rows on TAI or GPS: the schedule's scale and the TAI offset
// move the grid, not the clock the row is written in.
struct GridCase {
    const char* name;
    PulseSchedule schedule;
    // TAI minus UTC in whole seconds. GPS rows give it too, since their own lead over UTC is
    // worked out from it: 37 - 19 = 18. Rows on UTC pass 0.
    std::int64_t taiOffsetSeconds;
    std::int64_t fromNs;
    std::int64_t expectedNs;  // the first target at or after fromNs
};

class PulseGridTable : public testing::TestWithParam<GridCase> {};

TEST_P(PulseGridTable, FirstTargetAtOrAfterATime) {
    const GridCase& row = GetParam();
    const PulseGrid grid = PulseGrid::of(row.schedule, row.taiOffsetSeconds);

    // slotAt gives the last slot whose target is not after the time asked, so stepping back one
    // nanosecond and then one slot on finds the first target at or after it. For every(5s) at
    // 12:00:05, one nanosecond earlier still lies in the slot of 12:00:00, and the next slot is
    // 12:00:05 itself. Without the -1 the answer would be 12:00:10.
    const std::int64_t slot = grid.slotAt(row.fromNs - 1) + 1;

    EXPECT_EQ(grid.targetNs(slot), row.expectedNs);
    // The target's own instant must count as inside its slot. The check above asks only about the
    // nanosecond before fromNs, so a slotAt that is off by one exactly on the grid could pass
    // there and fails here.
    EXPECT_EQ(grid.slotAt(grid.targetNs(slot)), slot);
    EXPECT_EQ(grid.targetNs(slot + 1) - grid.targetNs(slot), grid.periodNs);
}

// Builds a schedule that never sets the hold fields, so they stay at their defaults. Whole
// seconds, minutes and hours convert to the millisecond parameter without loss.
PulseSchedule every(std::chrono::milliseconds period, std::chrono::microseconds offset = 0us,
                    TimeScale scale = TimeScale::Utc) {
    return {.period = period, .offset = offset, .scale = scale};
}

// An offset moves the whole train, so the first target may belong to a later place on the grid.
// With 20 ms and -9.999 ms, the pulse for 12:00:00 has already gone at 12:00:00, and the next is
// 20 - 9.999 = 10.001 ms after it. On GPS, 23:59:42 UTC plus 18 s is a whole minute, which is why
// that row lands there. Hour 24 is midnight of the next day.
INSTANTIATE_TEST_SUITE_P(
    Places, PulseGridTable,
    testing::Values(
        GridCase{"EverySecondIsTodaysTrain", {}, 0, simNs(12, 0, 0, 1), simNs(12, 0, 1, 0)},
        GridCase{"ATimeOnTheGridIsItsOwnTarget", every(5s), 0, simNs(12, 0, 5, 0), simNs(12, 0, 5, 0)},
        GridCase{"HundredMsAfterEachSecond", every(100ms), 0, simNs(12, 0, 0, 50), simNs(12, 0, 0, 100)},
        GridCase{"TwentyMsAtTheLateLimit", every(20ms, 9'999us), 0, simNs(12, 0, 0, 0), simNs(12, 0, 0, 9, 999)},
        GridCase{"TwentyMsAtTheEarlyLimit", every(20ms, -9'999us), 0, simNs(12, 0, 0, 0), simNs(12, 0, 0, 10, 1)},
        GridCase{"TwoSecondsHalfASecondEarly", every(2s, -500ms), 0, simNs(12, 0, 0, 0), simNs(12, 0, 1, 500)},
        GridCase{"TwoSecondsHalfASecondLate", every(2s, 500ms), 0, simNs(12, 0, 0, 0), simNs(12, 0, 0, 500)},
        GridCase{"SecondsEarlyCrossMidnight", every(1s, -1'500us), 0, simNs(23, 59, 59, 1),
                 simNs(23, 59, 59, 998, 500)},
        GridCase{"MinuteAtMidnight", every(1min), 0, simNs(23, 59, 30, 0), simNs(24, 0, 0, 0)},
        GridCase{"HourAtMidnight", every(1h), 0, simNs(23, 0, 0, 1), simNs(24, 0, 0, 0)},
        // TAI is 37 s ahead of UTC: its whole minutes fall at UTC's second 23.
        GridCase{"MinuteOnTai", every(1min, 0us, TimeScale::Tai), 37, simNs(23, 59, 30, 0), simNs(24, 0, 23, 0)},
        // GPS is 19 s behind TAI, so 18 s ahead of UTC.
        GridCase{"MinuteOnGps", every(1min, 0us, TimeScale::Gps), 37, simNs(23, 59, 30, 0), simNs(23, 59, 42, 0)},
        GridCase{"HourOnTai", every(1h, 0us, TimeScale::Tai), 37, simNs(23, 59, 30, 0), simNs(24, 59, 23, 0)},
        GridCase{"FifteenSecondsOnGps", every(15s, 0us, TimeScale::Gps), 37, simNs(12, 0, 0, 0), simNs(12, 0, 12, 0)},
        // Below a second every scale's grid is the same: they differ by whole seconds.
        GridCase{"SubSecondIsTheSameOnGps", every(50ms, 0us, TimeScale::Gps), 37, simNs(12, 0, 0, 10),
                 simNs(12, 0, 0, 50)}),
    [](const testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST(PulseSchedule, EveryPeriodHasOneNameThatParsesBack) {
    for (const std::chrono::milliseconds period : pulse::kPulsePeriods) {
        EXPECT_EQ(pulse::parsePeriod(pulse::periodName(period)), period) << pulse::periodName(period);
        // Each divides the second or the day evenly.
        EXPECT_TRUE(1s % period == 0ms || 24h % period == 0ms) << pulse::periodName(period);
    }
    EXPECT_EQ(pulse::parsePeriod("100MS"), 100ms);
    // The text is pinned in full because a refused period shows the same list to the user: a
    // period added or removed changes this string and the one in the PeriodNotOnTheList row.
    EXPECT_EQ(pulse::periodList(),
              "20ms, 50ms, 100ms, 200ms, 250ms, 500ms, 1s, 2s, 5s, 10s, 15s, 20s, 30s, 1min, 2min, 5min, 10min, "
              "15min, 30min, 1h");
}

// Being on the list decides, not the length or the arithmetic. 1000ms and 60s are as long as 1s
// and 1min but are not the listed names, and 30ms is refused although it goes into a day exactly
// 2,880,000 times.
TEST(PulseSchedule, OtherPeriodsAreRefused) {
    for (const char* text : {"7s", "30ms", "0", "", "1000ms", "60s", "1 s", "-1s", "1.5s"})
        EXPECT_FALSE(pulse::parsePeriod(text).has_value()) << text;
}

TEST(PulseSchedule, OffsetsParseToTheMicrosecondAndFormatBack) {
    const std::pair<const char*, std::chrono::microseconds> cases[] = {
        {"0", 0us},           {"-1.5ms", -1'500us},   {"+250us", 250us}, {"250us", 250us},
        {"500ms", 500'000us}, {"-500ms", -500'000us}, {"0.001ms", 1us},  {"-12.345ms", -12'345us}};
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(pulse::parseOffset(text), value) << text;
        // Compares values, not texts, since formatting may choose another spelling: "250us" comes
        // back as "+250us".
        EXPECT_EQ(pulse::parseOffset(pulse::offsetName(value)), value) << text;
    }
    EXPECT_EQ(pulse::offsetName(-1'500us), "-1.5ms");
    EXPECT_EQ(pulse::offsetName(250us), "+250us");
    EXPECT_EQ(pulse::offsetName(2'000us), "+2ms");
    // Only zero may go without a unit. Anything finer than a microsecond is refused instead of
    // rounded (1.2345ms, 1.5us), and the limit of 500 ms is exact: 500.001ms is one microsecond
    // too far.
    for (const char* text : {"", "1.5", "ms", "-ms", "1.2345ms", "1.5us", "500.001ms", "501ms", "--1ms", "1e3us",
                             "1,5ms", "0.5s", "99999999999us"})
        EXPECT_FALSE(pulse::parseOffset(text).has_value()) << text;
}

TEST(PulseSchedule, ScalesParseInAnyCase) {
    EXPECT_EQ(pulse::parseTimeScale("gps"), TimeScale::Gps);
    EXPECT_EQ(pulse::parseTimeScale("TAI"), TimeScale::Tai);
    EXPECT_EQ(pulse::parseTimeScale("Utc"), TimeScale::Utc);
    EXPECT_FALSE(pulse::parseTimeScale("local").has_value());
    EXPECT_STREQ(pulse::timeScaleName(TimeScale::Gps), "GPS");
}

// An offset of 0 stands for "not set" and matters only to the scales that are worked out from it,
// so UTC passes with 0.
TEST(PulseSchedule, TaiAndGpsNeedTheKernelsTaiOffset) {
    EXPECT_FALSE(pulse::timeScaleProblem(TimeScale::Utc, 0).has_value());
    EXPECT_FALSE(pulse::timeScaleProblem(TimeScale::Gps, 37).has_value());
    // value_or turns "no problem" into an empty text, so a missing refusal fails as a plain text
    // difference.
    EXPECT_EQ(pulse::timeScaleProblem(TimeScale::Tai, 0).value_or(""),
              "TAI time needs the kernel's TAI offset, which is not set on this machine: a time service that knows "
              "the leap seconds sets it (sudo apt-get install chrony; its leapsectz line in "
              "/etc/chrony/chrony.conf does it).");
}

TEST(PulseSchedule, WordsForTheStatus) {
    EXPECT_EQ(pulse::scheduleWords({}), "");
    // The status uses the true minus sign, U+2212, and spaces before units. offsetName writes a
    // plain hyphen and no space, because its text has to parse again; the two forms are not
    // interchangeable.
    EXPECT_EQ(pulse::scheduleWords(every(100ms, -1'500us)), "every 100 ms, \u22121.5 ms");
    EXPECT_EQ(pulse::scheduleWords(every(1min, 0us, TimeScale::Gps)), "every minute on GPS time");
    EXPECT_EQ(pulse::scheduleWords(every(1s, 250us)), "every second, +250 \u00b5s");
    EXPECT_EQ(pulse::scheduleWords(every(15min)), "every 15 min");
}

TEST(PulseSchedule, HoldReasonOnlyWhenHeld) {
    os::KernelClockState state;
    // Cleared first so that the error bound alone can cause the hold: 25,000 us is 25.0 ms, above
    // the 10 ms allowed.
    state.unsynchronized = false;
    state.maxErrorUs = 25'000;
    const PulseSchedule held{.holdUnsynchronized = true, .holdAboveError = 10ms};
    EXPECT_EQ(pulse::holdReason(held, state).value_or(""), "error bound 25.0 ms above 10 ms");
    EXPECT_FALSE(pulse::holdReason({}, state).has_value());
    // Exactly at the bound is still good enough: 10,000 us equals 10 ms, and only a larger error
    // holds the pulses.
    state.maxErrorUs = 10'000;
    EXPECT_FALSE(pulse::holdReason(held, state).has_value());
    // The error is still at the bound, which does not hold by itself, so the reason can come only
    // from the flag.
    state.unsynchronized = true;
    EXPECT_EQ(pulse::holdReason(held, state).value_or(""), "clock not synchronized");
}

struct ProblemCase {
    const char* name;
    PulseSchedule schedule;
    std::chrono::milliseconds width;
    // Adds a pulse 50 ms before each main one, which tightens the limits on the period.
    bool preTrigger;
    const char* expected;  // "" when the schedule can be used
};

class ScheduleProblemTable : public testing::TestWithParam<ProblemCase> {};

TEST_P(ScheduleProblemTable, OneSentenceOrNothing) {
    const ProblemCase& row = GetParam();
    // Only the width is set; the line and the rest level keep their defaults.
    const auto problem = pulse::scheduleProblem(row.schedule, PulseShape{.width = row.width}, row.preTrigger);
    EXPECT_EQ(problem.value_or(""), row.expected);
}

// The two half-period limits differ at the edge. A width of exactly half is accepted (50 of 100
// ms, while 51 is refused), but an offset of exactly half is refused (10 of 20 ms).
// OffsetPastTheLimit uses an hour so that half the period, 30 min, is far away and only the fixed
// limit of 500 ms can refuse 501.
INSTANTIATE_TEST_SUITE_P(
    Combinations, ScheduleProblemTable,
    testing::Values(
        ProblemCase{"TodaysTrain", {}, 0ms, true, ""},
        ProblemCase{"TenASecondWithPreTrigger", every(100ms), 40ms, true, ""},
        ProblemCase{"PreTriggerNeedsAHundredMs", every(50ms), 0ms, true,
                    "Pre-trig needs a period of at least 100ms, so that its pulse 50 ms before each pulse leaves "
                    "room."},
        ProblemCase{"WidthOverHalfThePeriod", every(100ms), 51ms, false,
                    "With a period of 100ms, the pulse width can be at most 50 ms, so that each pulse ends before "
                    "the next begins."},
        ProblemCase{"WidthOfHalfThePeriod", every(100ms), 50ms, false, ""},
        ProblemCase{"OffsetOfHalfThePeriod", every(20ms, -10ms), 0ms, false,
                    "With a period of 20ms, the offset must be less than half of it (+10ms)."},
        ProblemCase{"OffsetPastTheLimit", every(1h, 501ms), 0ms, false,
                    "The offset must be at most 500 ms either way."},
        ProblemCase{"PeriodNotOnTheList", every(7s), 0ms, false,
                    "The period must be one of 20ms, 50ms, 100ms, 200ms, 250ms, 500ms, 1s, 2s, 5s, 10s, 15s, 20s, "
                    "30s, 1min, 2min, 5min, 10min, 15min, 30min, 1h."},
        ProblemCase{"HoldBoundOfZero",
                    {.holdUnsynchronized = true, .holdAboveError = 0ms},
                    0ms,
                    false,
                    "The error bound to hold above must be between 1 and 60000 ms."}),
    [](const testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

}  // namespace
