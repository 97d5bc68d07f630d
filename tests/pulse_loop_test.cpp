// The pulse engine's loop on a simulated clock: which pulses and sounds leave
// when, across late wake-ups, steps of the clock, a lost port and a leap second.
#include <cerrno>

#include <gtest/gtest.h>

#include "support/LoopRig.h"
#include "timing/PulseLoop.h"

using namespace ostrel;
using test::simNs;
using timing::EngineEvent;
using timing::EngineEventKind;
using timing::EngineOptions;
using timing::PulseLoop;
using Leap = os::KernelClockState::Leap;

namespace {

// The lost-port test spells this handle out as 7 in its expected close line, so that text has to
// change along with this value.
constexpr os::PortHandle kPort = test::kLoopPort;
using test::LoopRig;

// Compensation is off here so that a pulse is entered at its target and not ahead of it. The
// millisecond times in the expected traces depend on that.
EngineOptions pps() { return {.pps = true, .compensate = false}; }
EngineOptions ppsAndPre() { return {.pps = true, .preTrigger = true, .compensate = false}; }

// A pulse leaves two trace entries, low and then high. Both carry the same time, because the trace
// is written in whole milliseconds: pulseAt("12:00:01.000") stands for a low and a high at
// 12:00:01.000 on the same port.
std::vector<std::string> pulseAt(const std::string& time, int port = kPort) {
    return {time + " low " + std::to_string(port), time + " high " + std::to_string(port)};
}

// Flattens the parts in the order given. The trace is compared as one whole list, so an extra or
// misplaced call fails a test just as a missing one does.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// One row of the table: the script for the simulated clock, the options, and what must come out of
// the run.
struct LoopCase {
    const char* name;
    EngineOptions options;
    // Readings of the simulated clock, not elapsed time. The end lies a little past the last
    // expected target and short of the next one, so a row whose clock steps back by seconds fires
    // more turns than the two readings suggest.
    std::int64_t startNs, endNs;
    // Each jump names the reading at which it happens and the signed nanoseconds added there.
    std::vector<test::SimulatedClock::Jump> jumps;
    // How late sleeps return, taken in order. The loop wakes 2 ms ahead of a target to spin, so a
    // single entry of 12 ms turns a wake-up at 12:00:00.998 into one at 12:00:01.010.
    std::deque<std::int64_t> wakeLatenessNs;
    // When false the run starts with no port at all. That is different from losing one: no missed
    // pulse and no lost port is expected.
    bool portOpen;
    std::vector<std::string> expectedTrace;
    // Only the kinds are compared here. Targets, errors and lateness are checked by the single
    // tests further down.
    std::vector<EngineEventKind> expectedEvents;
};

class PulseLoopTable : public testing::TestWithParam<LoopCase> {};

TEST_P(PulseLoopTable, FiresEachTargetOnceFromTheFirstReadingThatQualifies) {
    const LoopCase& row = GetParam();
    LoopRig rig(row.startNs, row.endNs, row.portOpen ? kPort : os::INVALID_HANDLE_VALUE);
    // The clock's script has to be in place before the run, which plays through to the end in this
    // one call.
    rig.clock.jumps = row.jumps;
    rig.clock.wakeLatenessNs = row.wakeLatenessNs;

    rig.run(row.options);

    // Both lists are needed: a missed target makes no line call, so it shows among the events and
    // leaves the trace without an entry.
    EXPECT_EQ(rig.trace, row.expectedTrace);
    EXPECT_EQ(rig.kinds(), row.expectedEvents);
}

constexpr auto Edge = EngineEventKind::EdgePulse;
constexpr auto Pre = EngineEventKind::PreTriggerPulse;

// The late rows bracket the window. Waking 12 ms late fires at 1.010, while 60 ms late means
// 1.058, or .950 passed by 58 ms, and is a miss. A start 15 ms after the turn is no miss, since
// that turn was never awaited. A step of -40 ms at 1.001 reads .961, so the turn comes round again
// but must not fire. A step of -2 s at 1.300 reads 11:59:59.300 and fires 0.000 and 1.000 anew. A
// step of +3 s at .990 reads 3.990 and reports the skipped turns in one event.
INSTANTIATE_TEST_SUITE_P(
    Targets, PulseLoopTable,
    testing::Values(
        LoopCase{
            "PreTriggerAt950AndEdgeAtTheTurnOnceASecond",
            ppsAndPre(),
            simNs(12, 0, 0, 300),
            simNs(12, 0, 2, 100),
            {},
            {},
            true,
            join({pulseAt("12:00:00.950"), pulseAt("12:00:01.000"), pulseAt("12:00:01.950"), pulseAt("12:00:02.000")}),
            {Pre, Edge, Pre, Edge}},
        LoopCase{"StartJustAfterTheTurnWaitsForTheNextOne",
                 pps(),
                 simNs(12, 0, 0, 15),
                 simNs(12, 0, 1, 100),
                 {},
                 {},
                 true,
                 pulseAt("12:00:01.000"),
                 {Edge}},
        LoopCase{"StartJustAfter950WaitsForTheNextPreTrigger",
                 {.preTrigger = true, .compensate = false},
                 simNs(12, 0, 0, 960),
                 simNs(12, 0, 2, 100),
                 {},
                 {},
                 true,
                 join({pulseAt("12:00:01.950")}),
                 {Pre}},
        LoopCase{"PreTriggerStillDueAt949",
                 ppsAndPre(),
                 simNs(12, 0, 0, 949),
                 simNs(12, 0, 1, 100),
                 {},
                 {},
                 true,
                 join({pulseAt("12:00:00.950"), pulseAt("12:00:01.000")}),
                 {Pre, Edge}},
        // The sound's own thread plays them, aimed ahead of the turn: nothing after the pulse waits for them.
        LoopCase{"TickAndBeepLeaveOnlyThePulseOnThisThread",
                 {.pps = true, .tick = true, .beep = true, .compensate = false},
                 simNs(12, 0, 0, 500),
                 simNs(12, 0, 1, 100),
                 {},
                 {},
                 true,
                 pulseAt("12:00:01.000"),
                 {Edge}},
        LoopCase{"NoPortAndTickNothingLeavesThisThread",
                 {.pps = true, .preTrigger = true, .tick = true, .compensate = false},
                 simNs(12, 0, 0, 500),
                 simNs(12, 0, 1, 100),
                 {},
                 {},
                 false,
                 {},
                 {}},
        LoopCase{"AllOptionsOffNothingLeaves",
                 {.compensate = false},
                 simNs(12, 0, 0, 500),
                 simNs(12, 0, 3, 100),
                 {},
                 {},
                 true,
                 {},
                 {}},
        LoopCase{"LateWakeUpInsideTheWindowFiresLate",
                 pps(),
                 simNs(12, 0, 0, 500),
                 simNs(12, 0, 1, 100),
                 {},
                 {12'000'000},
                 true,
                 pulseAt("12:00:01.010"),
                 {Edge}},
        LoopCase{"LateWakeUpPastTheWindowIsMissedNotFired",
                 pps(),
                 simNs(12, 0, 0, 500),
                 simNs(12, 0, 2, 100),
                 {},
                 {60'000'000},
                 true,
                 pulseAt("12:00:02.000"),
                 {EngineEventKind::EdgeMissed, Edge}},
        LoopCase{"LatePreTriggerPastItsWindowIsMissed",
                 {.preTrigger = true, .compensate = false},
                 simNs(12, 0, 0, 500),
                 simNs(12, 0, 1, 980),
                 {},
                 {60'000'000},
                 true,
                 pulseAt("12:00:01.950"),
                 {EngineEventKind::PreTriggerMissed, Pre}},
        LoopCase{
            "StepBackJustAfterTheEdgeDoesNotFireItAgain",
            ppsAndPre(),
            simNs(12, 0, 0, 500),
            simNs(12, 0, 2, 100),
            {{simNs(12, 0, 1, 1), -40'000'000}},
            {},
            true,
            join({pulseAt("12:00:00.950"), pulseAt("12:00:01.000"), pulseAt("12:00:01.950"), pulseAt("12:00:02.000")}),
            {Pre, Edge, Pre, Edge}},
        LoopCase{"StepBackOfSecondsStartsAfresh",
                 pps(),
                 simNs(12, 0, 0, 500),
                 simNs(12, 0, 3, 100),
                 {{simNs(12, 0, 1, 300), -2'000'000'000}},
                 {},
                 true,
                 join({pulseAt("12:00:01.000"), pulseAt("12:00:00.000"), pulseAt("12:00:01.000"),
                       pulseAt("12:00:02.000"), pulseAt("12:00:03.000")}),
                 {Edge, Edge, Edge, Edge, Edge}},
        LoopCase{"ForwardStepSkipsTheSecondsItJumpsOver",
                 pps(),
                 simNs(12, 0, 0, 500),
                 simNs(12, 0, 4, 100),
                 {{simNs(12, 0, 0, 990), 3'000'000'000}},
                 {},
                 true,
                 pulseAt("12:00:04.000"),
                 {EngineEventKind::EdgeMissed, Edge}}),
    [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

TEST(PulseLoop, PulseEventCarriesItsTargetAndLateness) {
    LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 1, 100));
    rig.run(pps());

    // A hard stop, because the next line indexes the list.
    ASSERT_EQ(rig.events.size(), 1u);
    const EngineEvent& event = rig.events[0];
    EXPECT_EQ(event.target.totalNanoseconds(), simNs(12, 0, 1, 0));
    EXPECT_TRUE(event.lineSent);
    EXPECT_EQ(event.error, 0);
    // The reading just before the call is the first at or after the target.
    EXPECT_GE(event.entryLatenessNs, 0);
    // The simulated clock moves by one step per reading, so the first reading at or after the
    // target can be less than one step past it. A larger value would mean that the loop let a
    // qualifying reading go by.
    EXPECT_LT(event.entryLatenessNs, rig.clock.stepNs);
    // The total covers the call back to rest as well as the leading call, so it must be the longer
    // of the two.
    EXPECT_GT(event.ioctlNs, event.leadingCallNs);
    // The instant pulse's call back to rest begins as the leading one returns.
    EXPECT_EQ(event.trailingCallUtcNs, event.fired.totalNanoseconds() + event.leadingCallNs);
}

TEST(PulseLoop, OptionSwitchedOnAfterTheTurnWaitsForTheNextTurn) {
    LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 2, 100));
    // The switch comes 20 ms after the turn, soon enough that a late wake-up would still have
    // fired it. The loop must not take the turn already behind it for a late one.
    rig.clock.actions.push_back({simNs(12, 0, 1, 20), [&] { rig.loop.setOptions(pps()); }});

    // The run starts with no output chosen, so 12:00:01.000 passes without a pulse that could be
    // sent or missed.
    rig.run({.compensate = false});

    EXPECT_EQ(rig.trace, pulseAt("12:00:02.000"));
}

TEST(PulseLoop, LostPortIsClosedTriedOnceASecondAndPulsesAgainWhenBack) {
    LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 4, 100));
    // Errors are used up one per low call: the first pulse fails and the later ones succeed.
    rig.line.lowErrors = {EIO};
    // Answers to the attempts to reopen, in order: the first is refused, the second hands out a
    // new handle, 8. The new number shows that later pulses use the reopened port and not the old
    // handle.
    rig.line.opens = {{os::INVALID_HANDLE_VALUE, ENOENT}, {8, 0}};

    // The run returns the port it holds at the end. The loop itself has closed the old one by
    // then.
    const os::PortHandle left = rig.run(pps());

    // The failing pulse still makes both calls, low and high, before the port is closed. The
    // second at which the port comes back has no pulse of its own; the first one on handle 8 is at
    // the next turn.
    EXPECT_EQ(rig.trace, join({pulseAt("12:00:01.000"),
                               {"12:00:01.000 close 7"},
                               {"12:00:02.000 open COM4 refused", "12:00:03.000 open COM4 -> 8"},
                               pulseAt("12:00:04.000", 8)}));
    // The places that passed while it was lost are reported missed, each once,
    // with the error that lost the port, before each attempt to reopen it.
    EXPECT_EQ(rig.kinds(), (std::vector{Edge, EngineEventKind::PortLost, EngineEventKind::EdgeMissed,
                                        EngineEventKind::PortReopenFailed, EngineEventKind::EdgeMissed,
                                        EngineEventKind::PortBack, Edge}));
    // The pulse that met the error is reported as a pulse carrying that error, and the loss
    // follows as an event of its own.
    EXPECT_EQ(rig.events[0].error, EIO);
    // Events 2 and 4 are the two misses, for 12:00:02 and 12:00:03. One place each means that no
    // second is counted twice across the attempts to reopen.
    for (const std::size_t missed : {2u, 4u}) {
        EXPECT_EQ(rig.events[missed].error, EIO) << missed;
        EXPECT_EQ(rig.events[missed].places, 1u) << missed;
    }
    EXPECT_EQ(rig.events[2].target.totalNanoseconds(), simNs(12, 0, 2, 0));
    EXPECT_EQ(rig.events[4].target.totalNanoseconds(), simNs(12, 0, 3, 0));
    EXPECT_EQ(rig.events[3].error, ENOENT);
    EXPECT_EQ(rig.events[5].port, 8) << "the run reads its loopback on the port back";
    EXPECT_EQ(left, 8);
}

TEST(PulseLoop, OtherFailingCallsAreReportedAndThePortKept) {
    LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 2, 100));
    // Unlike EIO in the test above, this error does not cost the port: no close, no reopening, and
    // the same handle comes back from the run.
    rig.line.lowErrors = {EINVAL};

    EXPECT_EQ(rig.run(pps()), kPort);

    EXPECT_EQ(rig.trace, join({pulseAt("12:00:01.000"), pulseAt("12:00:02.000")}));
    ASSERT_EQ(rig.events.size(), 2u);
    // The error belongs to the one pulse that met it and must not stick to the next.
    EXPECT_EQ(rig.events[0].error, EINVAL);
    EXPECT_EQ(rig.events[1].error, 0);
}

// The kernel inserts 23:59:60 by reading 23:59:59 a second time.
TEST(PulseLoop, InsertedLeapSecondGetsItsOwnPulses) {
    LoopRig rig(simNs(23, 59, 58, 500), simNs(24, 0, 0, 100));
    // On reaching midnight the clock is set back to 23:59:59.000, so the targets at :59.000 and
    // :59.950 are reached a second time.
    rig.clock.jumps = {{simNs(24, 0, 0, 0), -1'000'000'000}};
    // This answer is what tells the repeated second from an ordinary step back. With it the
    // repeated targets fire again, six pulses in all.
    rig.kernelClock.leapAt = [] { return Leap::InProgress; };

    rig.run(ppsAndPre());

    EXPECT_EQ(rig.trace, join({pulseAt("23:59:58.950"), pulseAt("23:59:59.000"), pulseAt("23:59:59.950"),
                               pulseAt("23:59:59.000"), pulseAt("23:59:59.950"), pulseAt("00:00:00.000")}));
}

TEST(PulseLoop, TheSameStepWithoutALeapSecondFiresNothingTwice) {
    LoopRig rig(simNs(23, 59, 58, 500), simNs(24, 0, 0, 100));
    // The same jump as in the leap second test, but with the kernel's state left alone. The two
    // repeated targets are held back and four pulses remain.
    rig.clock.jumps = {{simNs(24, 0, 0, 0), -1'000'000'000}};

    rig.run(ppsAndPre());

    EXPECT_EQ(rig.trace, join({pulseAt("23:59:58.950"), pulseAt("23:59:59.000"), pulseAt("23:59:59.950"),
                               pulseAt("00:00:00.000")}));
}

TEST(PulseLoop, StopWhileSpinningEndsTheLoopBeforeTheTarget) {
    LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 5, 0));
    // At .999 the loop has left its sleep and is spinning, which began about .998, so the request
    // has to be noticed between clock readings and not just on waking. The run's own end is
    // seconds away and cannot be what stopped it.
    rig.clock.actions.push_back({simNs(12, 0, 0, 999), [&] { rig.loop.requestStop(); }});

    EXPECT_EQ(rig.run(pps()), kPort);

    EXPECT_TRUE(rig.trace.empty());
    EXPECT_LT(rig.clock.peekNs(), simNs(12, 0, 1, 0));
}

TEST(PulseLoop, SpinKeepsThePortWarmButNotRightBeforeTheAim) {
    LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 1, 100));
    rig.run(pps());

    // A 2 ms spin with a probe every 200 us, none in the last 30 us before the pulse.
    ASSERT_GE(rig.line.probeTimesNs.size(), 8u);
    // With probes 200 µs apart and the last 30 µs kept quiet, the final probe falls at most about
    // 230 µs before the target; the bound of 250 µs leaves room for the clock's own steps.
    const std::int64_t target = simNs(12, 0, 1, 0);
    EXPECT_LE(rig.line.probeTimesNs.back(), target - 30'000);
    EXPECT_GT(rig.line.probeTimesNs.back(), target - 250'000);
    for (std::size_t i = 1; i < rig.line.probeTimesNs.size(); ++i)
        EXPECT_GE(rig.line.probeTimesNs[i] - rig.line.probeTimesNs[i - 1], 200'000) << i;
}

// With compensation the DTR-low call is entered early by the port's own delay,
// so that it completes at the second, from the first pulse on: the rest calls
// in the spin before it have taught the delay.
TEST(PulseLoop, CompensationEntersTheCallEarlyByThePortsDelay) {
    // From .500 to 3.100 there are three pre-triggers and three edges, hence the six events
    // expected below.
    LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 3, 100));
    rig.line.steadyCallNs = 300'000;

    rig.run({.pps = true, .preTrigger = true, .compensate = true});

    ASSERT_EQ(rig.events.size(), 6u);
    for (std::size_t i = 0; i < rig.events.size(); ++i) {
        const EngineEvent& event = rig.events[i];
        // The call's measured time holds the clock readings around it: a few µs.
        EXPECT_NEAR(event.estimateNs, 300'000, 5'000) << i;
        EXPECT_FALSE(event.estimateLearning) << i;
        // The two bounds work together. An estimate of 300 µs, give or take 5 µs, puts the entry
        // at least 295 µs early, and the call must then complete at or just after the target,
        // never before it.
        EXPECT_LE(event.entryLatenessNs, -295'000) << i;
        EXPECT_GE(event.completionLatenessNs(), 0) << i;
        EXPECT_LT(event.completionLatenessNs(), 5'000) << i;
    }
    // Each pulse still comes after the one before it has completed.
    for (std::size_t i = 1; i < rig.events.size(); ++i)
        EXPECT_GT(rig.events[i].fired.totalNanoseconds(),
                  rig.events[i - 1].fired.totalNanoseconds() + rig.events[i - 1].ioctlNs)
            << i;
}

TEST(PulseLoop, CompensationOffEntersAtTheTarget) {
    LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 2, 100));
    // One slow call for each of the two pulses. The second event is the telling one: a delay of
    // 300 µs has been seen by then, and the estimate must still be 0.
    rig.line.leadingCallNs = {300'000, 300'000};

    rig.run(pps());

    ASSERT_EQ(rig.events.size(), 2u);
    EXPECT_EQ(rig.events[1].estimateNs, 0);
    EXPECT_GE(rig.events[1].entryLatenessNs, 0);
    EXPECT_GE(rig.events[1].completionLatenessNs(), 300'000);
}

// The largest estimate moves the edge's entry 5 ms early: still after the
// pre-trigger of the same turn, which is itself entered 5 ms before x.950.
TEST(PulseLoop, EarlyEntryNeverPassesThePreviousTarget) {
    LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 6, 100));
    // Calls of 8 ms are longer than the 5 ms limit on the estimate, so compensation is driven to
    // that limit. The edge is entered about .995, well after the pre-trigger entered about .945
    // has finished.
    rig.line.steadyCallNs = 8'000'000;

    rig.run({.pps = true, .preTrigger = true, .compensate = true});

    ASSERT_GE(rig.events.size(), 10u);
    for (std::size_t i = 0; i < rig.events.size(); ++i) {
        EXPECT_LE(rig.events[i].estimateNs, 5'000'000) << i;
        // Starting at .500, the first target is a pre-trigger, so even places are pre-triggers and
        // odd ones edges. A swapped or dropped pulse breaks the alternation.
        EXPECT_EQ(rig.events[i].kind, i % 2 == 0 ? Pre : Edge) << i;
        EXPECT_GE(rig.events[i].fired.totalNanoseconds(), rig.events[i].target.totalNanoseconds() - 5'000'000) << i;
    }
    EXPECT_EQ(rig.events.back().estimateNs, 5'000'000);
}

// The sound's own thread plays them: without a line to drive, the loop sleeps
// from turn to turn and neither spins nor touches the port.
TEST(PulseLoop, TickAndBeepAloneNeverSpin) {
    LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 3, 100));
    // Waking exactly on time keeps the list of sleeps down to one entry per turn.
    rig.clock.defaultWakeLatenessNs = 0;

    rig.run({.tick = true, .beep = true, .compensate = false});

    // The sleeps run to the turn itself and not to 2 ms before it, as they would ahead of a spin.
    // The fourth reaches past the end of the run.
    EXPECT_EQ(rig.clock.sleeps, (std::vector<std::string>{"until 12:00:01.000", "until 12:00:02.000",
                                                          "until 12:00:03.000", "until 12:00:04.000"}));
    EXPECT_TRUE(rig.line.probeTimesNs.empty());
    EXPECT_TRUE(rig.trace.empty());
}

}  // namespace
