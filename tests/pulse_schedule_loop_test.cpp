// The pulse loop on a schedule, on a simulated clock: every place on the grid
// once across steps of the clock, the offset on every target, the time
// scales across a leap second, and pulses held while the clock is not trusted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "support/LoopRig.h"

using namespace ostrel;
using namespace std::chrono_literals;
using pulse::PulseSchedule;
using pulse::TimeScale;
using test::simNs;
using timing::EngineEventKind;
using timing::EngineOptions;
using Leap = os::KernelClockState::Leap;

namespace {

constexpr auto Edge = EngineEventKind::EdgePulse;
constexpr auto Pre = EngineEventKind::PreTriggerPulse;
constexpr auto Held = EngineEventKind::EdgeHeld;

EngineOptions scheduled(PulseSchedule schedule, bool preTrigger = false) {
    return {.pps = true, .preTrigger = preTrigger, .compensate = false, .schedule = schedule};
}

std::vector<std::string> pulsesAt(std::initializer_list<const char*> times) {
    std::vector<std::string> trace;
    for (const char* time : times) {
        trace.push_back(std::string(time) + " low 7");
        trace.push_back(std::string(time) + " high 7");
    }
    return trace;
}

std::vector<std::int64_t> targets(const test::LoopRig& rig) {
    std::vector<std::int64_t> all;
    for (const timing::EngineEvent& event : rig.events)
        all.push_back(event.target.totalNanoseconds());
    return all;
}

struct StepCase {
    const char* name;
    std::vector<test::SimulatedClock::Jump> jumps;
    std::vector<std::string> expectedTrace;  // 100 ms period from 12:00:00.030 to 12:00:00.530
};

class SubSecondSteps : public testing::TestWithParam<StepCase> {};

TEST_P(SubSecondSteps, EachPlaceOnTheGridOnceAtMost) {
    test::LoopRig rig(simNs(12, 0, 0, 30), simNs(12, 0, 0, 530));
    rig.clock.jumps = GetParam().jumps;

    rig.run(scheduled({.period = 100ms}));

    EXPECT_EQ(rig.trace, GetParam().expectedTrace);
}

INSTANTIATE_TEST_SUITE_P(
    Schedule, SubSecondSteps,
    testing::Values(
        StepCase{"TenASecond",
                 {},
                 pulsesAt({"12:00:00.100", "12:00:00.200", "12:00:00.300", "12:00:00.400", "12:00:00.500"})},
        // Back from 12:00:00.298 to .148, over the pulse just sent: it does not leave again.
        StepCase{"StepBackOverAPulse",
                 {{simNs(12, 0, 0, 201), -150'000'000}},
                 pulsesAt({"12:00:00.100", "12:00:00.200", "12:00:00.300", "12:00:00.400", "12:00:00.500"})},
        // Forward from .198 to .478: .200 and .300 are passed, .400 is missed, none leaves late.
        StepCase{"StepForwardOverPlaces",
                 {{simNs(12, 0, 0, 120), 280'000'000}},
                 pulsesAt({"12:00:00.100", "12:00:00.500"})}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST(PulseSchedule, PreTriggerLeavesFiftyMsBeforeEachPulseWithTheOffset) {
    test::LoopRig rig(simNs(12, 0, 0, 0), simNs(12, 0, 0, 240));

    rig.run(scheduled({.period = 100ms, .offset = -1'500us}, true));

    EXPECT_EQ(rig.kinds(), (std::vector{Pre, Edge, Pre, Edge}));
    EXPECT_EQ(targets(rig), (std::vector{simNs(12, 0, 0, 48, 500), simNs(12, 0, 0, 98, 500), simNs(12, 0, 0, 148, 500),
                                         simNs(12, 0, 0, 198, 500)}));
    for (const timing::EngineEvent& event : rig.events) {
        EXPECT_GE(event.entryLatenessNs, 0);
        EXPECT_LT(event.entryLatenessNs, 5'000);
    }
}

TEST(PulseSchedule, APeriodChangedWhileRunningStartsAtTheNextPlaceOfTheNewGrid) {
    test::LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 2, 50));
    rig.clock.actions.push_back(
        {simNs(12, 0, 1, 10), [&] { rig.loop.setOptions(scheduled({.period = 250ms})); }, true});

    rig.run(scheduled({}));

    EXPECT_EQ(rig.trace, pulsesAt({"12:00:01.000", "12:00:01.250", "12:00:01.500", "12:00:01.750", "12:00:02.000"}));
}

struct LeapCase {
    const char* name;
    TimeScale scale;
    bool leap;
    std::vector<std::string> expectedTrace;  // one a minute from 23:59:58.500 to 00:00:45.000
};

class MinuteAcrossALeapSecond : public testing::TestWithParam<LeapCase> {};

// The kernel inserts 23:59:60 by reading 23:59:59 a second time, and its TAI
// offset grows from 37 to 38 s as it does.
TEST_P(MinuteAcrossALeapSecond, MovesUtcsGridOnlyAsTheLabelsSay) {
    const LeapCase& row = GetParam();
    test::LoopRig rig(simNs(23, 59, 58, 500), simNs(24, 0, 45, 0));
    if (row.leap) {
        rig.clock.jumps = {{simNs(24, 0, 0, 0), -1'000'000'000}};
        rig.kernelClock.leapAt = [&] {
            if (!rig.clock.jumps[0].done)
                return Leap::InsertArmed;
            return rig.clock.peekNs() < simNs(24, 0, 0, 0) ? Leap::InProgress : Leap::None;
        };
    }
    rig.kernelClock.taiOffsetAt = [&] { return row.leap && rig.clock.jumps[0].done ? 38 : 37; };

    rig.run(scheduled({.period = 1min, .scale = row.scale}));

    EXPECT_EQ(rig.trace, row.expectedTrace);
}

// UTC's minute keeps its label, so with the leap it leaves a second later in
// real time; TAI's and GPS's leave at the same real instant, which UTC then
// labels a second earlier.
INSTANTIATE_TEST_SUITE_P(Scales, MinuteAcrossALeapSecond,
                         testing::Values(LeapCase{"UtcWithout", TimeScale::Utc, false, pulsesAt({"00:00:00.000"})},
                                         LeapCase{"UtcWith", TimeScale::Utc, true, pulsesAt({"00:00:00.000"})},
                                         LeapCase{"TaiWithout", TimeScale::Tai, false, pulsesAt({"00:00:23.000"})},
                                         LeapCase{"TaiWith", TimeScale::Tai, true, pulsesAt({"00:00:22.000"})},
                                         LeapCase{"GpsWithout", TimeScale::Gps, false, pulsesAt({"00:00:42.000"})},
                                         LeapCase{"GpsWith", TimeScale::Gps, true, pulsesAt({"00:00:41.000"})}),
                         [](const testing::TestParamInfo<LeapCase>& info) { return std::string(info.param.name); });

TEST(PulseSchedule, SubSecondPlacesOfTheRepeatedUtcSecondLeaveAgain) {
    test::LoopRig rig(simNs(23, 59, 59, 400), simNs(24, 0, 0, 10));
    rig.clock.jumps = {{simNs(24, 0, 0, 0), -1'000'000'000}};
    rig.kernelClock.leapAt = [] { return Leap::InProgress; };

    rig.run(scheduled({.period = 500ms}));

    EXPECT_EQ(rig.trace, pulsesAt({"23:59:59.500", "23:59:59.000", "23:59:59.500", "00:00:00.000"}));
}

struct HoldCase {
    const char* name;
    bool synchronized;
    std::int64_t maxErrorUs;
};

class HoldWhileNotTrusted : public testing::TestWithParam<HoldCase> {};

// Untrusted from 12:00:00.250 to 12:00:00.550 by the row's reason.
TEST_P(HoldWhileNotTrusted, HeldPlacesAreCountedAndPulsesResumeOnTheGrid) {
    const HoldCase& row = GetParam();
    test::LoopRig rig(simNs(12, 0, 0, 30), simNs(12, 0, 0, 730));
    const auto untrusted = [&] {
        return rig.clock.peekNs() >= simNs(12, 0, 0, 250) && rig.clock.peekNs() < simNs(12, 0, 0, 550);
    };
    rig.kernelClock.synchronizedAt = [&] { return row.synchronized || !untrusted(); };
    rig.kernelClock.maxErrorUsAt = [&] { return untrusted() ? row.maxErrorUs : 100; };

    rig.run(scheduled({.period = 100ms, .holdUnsynchronized = true, .holdAboveError = 10ms}));

    EXPECT_EQ(rig.trace, pulsesAt({"12:00:00.100", "12:00:00.200", "12:00:00.600", "12:00:00.700"}));
    EXPECT_EQ(rig.kinds(), (std::vector{Edge, Edge, Held, Held, Held, Edge, Edge}));
    EXPECT_EQ(rig.events[2].target.totalNanoseconds(), simNs(12, 0, 0, 300));
}

INSTANTIATE_TEST_SUITE_P(Reasons, HoldWhileNotTrusted,
                         testing::Values(HoldCase{"Unsynchronized", false, 0},
                                         HoldCase{"ErrorBoundAboveTheLimit", true, 10'001}),
                         [](const testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

TEST(PulseSchedule, WithoutHoldAnUntrustedClockStillPulses) {
    test::LoopRig rig(simNs(12, 0, 0, 30), simNs(12, 0, 0, 330));
    rig.kernelClock.synchronized = false;

    rig.run(scheduled({.period = 100ms}));

    EXPECT_EQ(rig.kinds(), (std::vector{Edge, Edge, Edge}));
}

TEST(PulseSchedule, ArmedStartAndCountSendExactlyThatManyThenReportDone) {
    test::LoopRig rig(simNs(12, 0, 0, 30), simNs(12, 0, 0, 900));
    EngineOptions options = scheduled({.period = 100ms}, true);
    options.startAt = os::UtcSample::fromNanoseconds(simNs(12, 0, 0, 250));
    options.count = 3;

    rig.run(options);

    EXPECT_EQ(rig.kinds(), (std::vector{Pre, Edge, Pre, Edge, Pre, Edge, EngineEventKind::ScheduleDone}));
    EXPECT_EQ(rig.events[0].target.totalNanoseconds(), simNs(12, 0, 0, 250));
    EXPECT_EQ(rig.events[5].target.totalNanoseconds(), simNs(12, 0, 0, 500));
}

// Five pulses from 12:00:00, 1.5 ms early: the start names the place on the grid.
TEST(PulseSchedule, ArmedStartCountsPlacesNotShiftedTargets) {
    test::LoopRig rig(simNs(11, 59, 58, 200), simNs(12, 0, 6, 0));
    EngineOptions options = scheduled({.offset = -1'500us});
    options.startAt = os::UtcSample::fromNanoseconds(simNs(12, 0, 0, 0));
    options.count = 5;

    rig.run(options);

    EXPECT_EQ(targets(rig),
              (std::vector{simNs(11, 59, 59, 998, 500), simNs(12, 0, 0, 998, 500), simNs(12, 0, 1, 998, 500),
                           simNs(12, 0, 2, 998, 500), simNs(12, 0, 3, 998, 500), simNs(12, 0, 3, 998, 500)}));
    EXPECT_EQ(rig.kinds().back(), EngineEventKind::ScheduleDone);
}

}  // namespace

namespace {

struct FastCase {
    const char* name;
    std::chrono::milliseconds period;
    int places;               // from 12:00:00 on, past the guard's history of wake-ups
    std::int64_t spinLeadNs;  // how long before each of the last places the spin begins
};

class FastSchedules : public testing::TestWithParam<FastCase> {};

// Every place once, and a spin before each sized for the schedule: the guard's
// floor shrinks with the period, so that 50 pulses a second do not spin 50 times
// what one a second does. Wake-ups come 50 us late (the simulated clock's default).
TEST_P(FastSchedules, EachPlaceOnceAfterASpinSizedForThePeriod) {
    const FastCase& row = GetParam();
    const std::int64_t periodNs = std::chrono::nanoseconds{row.period}.count();
    test::LoopRig rig(simNs(12, 0, 0, 0) - periodNs / 2, simNs(12, 0, 0, 0) + row.places * periodNs - periodNs / 2);

    rig.run(scheduled({.period = row.period}));

    std::vector<std::int64_t> expected;
    for (int place = 0; place < row.places; ++place)
        expected.push_back(simNs(12, 0, 0, 0) + place * periodNs);
    ASSERT_EQ(targets(rig), expected);
    // The spin of each of the last ten places begins at its first probe of the line.
    for (int place = row.places - 10; place < row.places; ++place) {
        const std::int64_t targetNs = expected[static_cast<std::size_t>(place)];
        const auto first = std::find_if(rig.line.probeTimesNs.begin(), rig.line.probeTimesNs.end(),
                                        [&](std::int64_t ns) { return ns > targetNs - periodNs / 2; });
        ASSERT_NE(first, rig.line.probeTimesNs.end());
        EXPECT_NEAR(targetNs - *first, row.spinLeadNs, 5'000) << "place " << place;
    }
}

// Guard = the larger of 1.5 x 50 us + 100 us and the floor (1 ms at a second,
// 0.5 % of a shorter period, at least 100 us), at most 0.8 % of a shorter
// period (160 us at 20 ms); the spin begins 50 us after it.
INSTANTIATE_TEST_SUITE_P(Periods, FastSchedules,
                         testing::Values(FastCase{"OneASecond", 1s, 80, 950'000},
                                         FastCase{"TenASecond", 100ms, 80, 450'000},
                                         FastCase{"FiftyASecond", 20ms, 120, 110'000}),
                         [](const testing::TestParamInfo<FastCase>& info) { return std::string(info.param.name); });

// The wait for the trailing edge sleeps and spins with the same guard: at 50
// pulses a second with a 5 ms width, its spin too begins at the period's ceiling
// (160 us, less the 50 us the wake-up is late) before the trailing call.
TEST(PulseSchedule, TheTrailingSpinIsSizedForThePeriodToo) {
    constexpr std::int64_t kPeriodNs = 20'000'000, kWidthNs = 5'000'000;
    test::LoopRig rig(simNs(12, 0, 0, 0) - kPeriodNs / 2, simNs(12, 0, 2, 0));

    EngineOptions options = scheduled({.period = 20ms});
    options.shape.width = 5ms;
    rig.run(options);

    ASSERT_EQ(rig.events.size(), 100u);
    for (std::size_t place = 90; place < rig.events.size(); ++place) {
        const std::int64_t trailingAimNs = rig.events[place].target.totalNanoseconds() + kWidthNs;
        const auto first = std::find_if(rig.line.probeTimesNs.begin(), rig.line.probeTimesNs.end(),
                                        [&](std::int64_t ns) { return ns > trailingAimNs - kWidthNs / 2; });
        ASSERT_NE(first, rig.line.probeTimesNs.end());
        EXPECT_NEAR(trailingAimNs - *first, 110'000, 5'000) << "place " << place;
    }
}

// A port whose first call is cold (600 µs more) and whose calls then take
// 300 µs, as a slow adapter's do: every pulse of a short counted run and of
// an hourly schedule completes at its place, the first as the last, and none
// is aimed by a call that has not been learnt.
struct FirstPulseCase {
    const char* name;
    PulseSchedule schedule;
    bool preTrigger;
    std::int64_t startNs, endNs;
    std::size_t pulses;
};

class FirstPulses : public testing::TestWithParam<FirstPulseCase> {};

TEST_P(FirstPulses, CompleteAtTheirPlacesFromTheFirstOn) {
    const FirstPulseCase& row = GetParam();
    test::LoopRig rig(row.startNs, row.endNs);
    rig.line.coldFirstCallNs = 600'000;
    rig.line.steadyCallNs = 300'000;

    rig.run({.pps = true, .preTrigger = row.preTrigger, .compensate = true, .schedule = row.schedule, .count = 3});

    ASSERT_EQ(rig.events.size(), row.pulses + 1);  // and ScheduleDone
    for (std::size_t i = 0; i < row.pulses; ++i) {
        const timing::EngineEvent& event = rig.events[i];
        EXPECT_TRUE(event.lineSent) << i;
        EXPECT_FALSE(event.estimateLearning) << i;
        // The clock readings around each call are a µs apart on this clock.
        EXPECT_GE(event.completionLatenessNs(), 0) << i;
        EXPECT_LE(event.completionLatenessNs(), 3'000) << i;
    }
    EXPECT_EQ(rig.events.back().kind, EngineEventKind::ScheduleDone);
}

INSTANTIATE_TEST_SUITE_P(
    Schedules, FirstPulses,
    testing::Values(FirstPulseCase{"CountedRunOfThree", {}, false, simNs(12, 0, 0, 500), simNs(12, 0, 4, 0), 3},
                    FirstPulseCase{"CountedRunWithPreTrigger", {}, true, simNs(12, 0, 0, 500), simNs(12, 0, 4, 0), 6},
                    FirstPulseCase{"Hourly", {.period = 1h}, false, simNs(11, 59, 0, 0), simNs(14, 0, 1, 0), 3}),
    [](const testing::TestParamInfo<FirstPulseCase>& info) { return std::string(info.param.name); });

// The process stopped (the clock jumps on under it) or the port lost: every
// place of the schedule that passed without its pulse is reported missed, once,
// in a few events that say how many places each stands for, however long the gap.
struct GapCase {
    const char* name;
    EngineOptions options;
    std::int64_t stoppedAtNs, stoppedForNs;  // the process stood still; 0: it did not
    int reopensRefused;                      // the port is lost at the first pulse; -1: it is not
    std::uint64_t missedPlaces;
    int missedWithError;  // of those, not sent because the port was lost
};

class Gaps : public testing::TestWithParam<GapCase> {};

TEST_P(Gaps, EveryPlaceThatPassedIsCountedOnce) {
    const GapCase& row = GetParam();
    test::LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 12, 10));
    if (row.stoppedForNs > 0)
        rig.clock.jumps = {{row.stoppedAtNs, row.stoppedForNs}};
    if (row.reopensRefused >= 0) {
        rig.line.lowErrors = {EIO};
        rig.line.opens.assign(static_cast<std::size_t>(row.reopensRefused), {os::INVALID_HANDLE_VALUE, ENOENT});
        rig.line.opens.push_back({8, 0});
    }

    rig.run(row.options);

    const std::int64_t periodNs = std::chrono::nanoseconds{row.options.schedule.period}.count();
    std::vector<std::int64_t> places;  // every edge place accounted for: sent, failed or missed
    std::uint64_t missed = 0;
    std::uint64_t withError = 0;
    std::size_t missedEvents = 0;
    for (const timing::EngineEvent& event : rig.events) {
        if (event.kind == EngineEventKind::EdgePulse)
            places.push_back(event.target.totalNanoseconds());
        if (event.kind == EngineEventKind::EdgeMissed) {
            ++missedEvents;
            missed += event.places;
            withError += event.error != 0 ? event.places : 0;
            for (std::uint64_t i = 0; i < event.places; ++i)
                places.push_back(event.target.totalNanoseconds() + static_cast<std::int64_t>(i) * periodNs);
        }
    }
    EXPECT_EQ(missed, row.missedPlaces);
    EXPECT_EQ(withError, static_cast<std::uint64_t>(row.missedWithError));
    EXPECT_LE(missedEvents, 10u);  // a few events, not one per place
    // Each place from the first to the last exactly once.
    std::sort(places.begin(), places.end());
    ASSERT_FALSE(places.empty());
    for (std::size_t i = 1; i < places.size(); ++i)
        EXPECT_EQ(places[i] - places[i - 1], periodNs) << test::simText(places[i]);
}

INSTANTIATE_TEST_SUITE_P(Stops, Gaps,
                         testing::Values(
                             // Stopped in the sleep towards 01.950 and woken 5.4 s late, at 07.348: the
                             // edges 02 to 07, six, and with the pre-trigger of each twelve on the wire.
                             GapCase{"StoppedForFiveSecondsAtOnePerSecond",
                                     {.pps = true, .preTrigger = true, .compensate = false},
                                     simNs(12, 0, 1, 200),
                                     5'400'000'000,
                                     -1,
                                     6,
                                     0},
                             GapCase{"StoppedForFiveSecondsAtTenPerSecond",
                                     {.pps = true, .compensate = false, .schedule = {.period = 100ms}},
                                     simNs(12, 0, 1, 30),
                                     5'400'000'000,
                                     -1,
                                     54,
                                     0},
                             // Lost at 01; tried at 02 to 08 in vain, open again at 09: 02 to 09 not sent.
                             GapCase{"PortLostForEightSeconds", {.pps = true, .compensate = false}, 0, 0, 7, 8, 8}),
                         [](const testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

}  // namespace
