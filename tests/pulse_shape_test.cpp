// The pulse's shape on a simulated clock: its width, its line(s) and its
// direction, the rest level before the first target and after a stop or a
// lost port, and the width each pulse is reported to have had.
#include <algorithm>
#include <cerrno>

#include <gtest/gtest.h>

#include "support/LoopRig.h"

using namespace ostrel;
using namespace std::chrono_literals;
using os::ModemLines;
using pulse::PulseRest;
using pulse::PulseShape;
using test::simNs;
using timing::EngineEvent;
using timing::EngineEventKind;
using timing::EngineOptions;

namespace {

EngineOptions shaped(PulseShape shape, bool preTrigger = false) {
    return {.pps = true, .preTrigger = preTrigger, .compensate = false, .shape = shape};
}

struct ShapeCase {
    const char* name;
    EngineOptions options;
    std::vector<std::string> expectedTrace;  // from 12:00:00.500 to 12:00:01.940
};

class PulseShapeTable : public testing::TestWithParam<ShapeCase> {};

TEST_P(PulseShapeTable, LinesMoveAtTheTargetAndBackAfterTheWidth) {
    const ShapeCase& row = GetParam();
    test::LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 1, 940));

    rig.run(row.options);

    EXPECT_EQ(rig.trace, row.expectedTrace);
    for (const EngineEvent& event : rig.events) {
        ASSERT_TRUE(event.lineSent);
        // The effective width, after the pre-trigger's limit.
        const std::int64_t setNs = row.options.preTrigger ? std::min(row.options.shape.width, 40ms).count() * 1'000'000
                                                          : row.options.shape.width.count() * 1'000'000;
        EXPECT_EQ(event.setWidthNs, setNs);
        // A few clock readings on top of the width asked for, never less.
        EXPECT_GE(event.widthNs, setNs);
        EXPECT_LT(event.widthNs, setNs + 5'000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PulseShapeTable,
    testing::Values(
        ShapeCase{"InstantPulseIsTwoCallsBackToBack", shaped({}), {"12:00:01.000 low 7", "12:00:01.000 high 7"}},
        ShapeCase{
            "ShortPulseEndsAMillisecondLater", shaped({.width = 1ms}), {"12:00:01.000 low 7", "12:00:01.001 high 7"}},
        ShapeCase{
            "LongPulseSleepsThroughItsWidth", shaped({.width = 900ms}), {"12:00:01.000 low 7", "12:00:01.900 high 7"}},
        ShapeCase{"RtsRestingDeassertedIsPutAtRestFirstAndPulsesHigh",
                  shaped({.width = 100ms, .lines = ModemLines::Rts, .rest = PulseRest::Deasserted}),
                  {"12:00:00.500 low RTS 7", "12:00:01.000 high RTS 7", "12:00:01.100 low RTS 7"}},
        ShapeCase{"BothLinesChangeInOneCall",
                  shaped({.width = 20ms, .lines = ModemLines::DtrAndRts}),
                  {"12:00:00.500 high DTR+RTS 7", "12:00:01.000 low DTR+RTS 7", "12:00:01.020 high DTR+RTS 7"}},
        ShapeCase{"DtrRestingDeassertedPulsesHighInAnInstant",
                  shaped({.rest = PulseRest::Deasserted}),
                  {"12:00:00.500 low 7", "12:00:01.000 high 7", "12:00:01.000 low 7"}},
        ShapeCase{"PreTriggerLimitEndsBeforeTheEdgeBegins",
                  shaped({.width = 40ms}, true),
                  {"12:00:00.950 low 7", "12:00:00.990 high 7", "12:00:01.000 low 7", "12:00:01.040 high 7"}},
        ShapeCase{"WidthPastThePreTriggerLimitIsCutToIt",
                  shaped({.width = 100ms}, true),
                  {"12:00:00.950 low 7", "12:00:00.990 high 7", "12:00:01.000 low 7", "12:00:01.040 high 7"}}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// The sound's own thread plays the tick and the beep: a short pulse and a long
// one alike end at their width, with nothing of the sounds between their edges.
TEST(PulseShape, TickAndBeepNeverLengthenAPulse) {
    for (const auto& [width, expected] :
         {std::pair{1ms, std::vector<std::string>{"12:00:01.000 low 7", "12:00:01.001 high 7"}},
          std::pair{100ms, std::vector<std::string>{"12:00:01.000 low 7", "12:00:01.100 high 7"}}}) {
        test::LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 1, 500));
        rig.run({.pps = true, .tick = true, .beep = true, .compensate = false, .shape = {.width = width}});
        EXPECT_EQ(rig.trace, expected) << width.count() << " ms";
        ASSERT_EQ(rig.events.size(), 1u) << width.count() << " ms";
        EXPECT_NEAR(rig.events[0].widthNs, std::chrono::nanoseconds{width}.count(), 10'000) << width.count() << " ms";
    }
}

TEST(PulseShape, StopInTheMiddleOfAPulsePutsTheLineBackAtRestBeforeReturning) {
    test::LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 5, 0));
    rig.clock.actions.push_back({simNs(12, 0, 1, 50), [&] { rig.loop.requestStop(); }, true});

    EXPECT_EQ(rig.run(shaped({.width = 500ms, .lines = ModemLines::Rts})), test::kLoopPort);

    // Woken at 1.050 by the stop, not at the end of the width; nothing after it.
    EXPECT_EQ(rig.trace, (std::vector<std::string>{"12:00:00.500 high RTS 7", "12:00:01.000 low RTS 7",
                                                   "12:00:01.050 high RTS 7"}));
    ASSERT_EQ(rig.events.size(), 1u);
    EXPECT_NEAR(rig.events[0].widthNs, 50'000'000, 10'000);
    // How long it lasted, said to be no measured width.
    EXPECT_TRUE(rig.events[0].widthCut);
}

// The leading call fails because the adapter is gone: the line is put back at
// once and the port closed; the port that comes back is put at rest before its
// first pulse.
TEST(PulseShape, LostPortInTheMiddleOfAPulseIsPutAtRestThenClosedAndTheNewOneRestsToo) {
    test::LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 3, 500));
    rig.line.highErrors = {EIO};
    rig.line.opens = {{8, 0}};

    rig.run(shaped({.width = 100ms, .lines = ModemLines::Rts, .rest = PulseRest::Deasserted}));

    EXPECT_EQ(rig.trace,
              (std::vector<std::string>{"12:00:00.500 low RTS 7", "12:00:01.000 high RTS 7", "12:00:01.000 low RTS 7",
                                        "12:00:01.000 close 7", "12:00:02.000 open COM4 -> 8", "12:00:02.000 low RTS 8",
                                        "12:00:03.000 high RTS 8", "12:00:03.100 low RTS 8"}));
    EXPECT_EQ(rig.kinds(),
              (std::vector{EngineEventKind::EdgePulse, EngineEventKind::PortLost, EngineEventKind::EdgeMissed,
                           EngineEventKind::PortBack, EngineEventKind::EdgePulse}));
}

// The leading call keeps its aim: entered early by the port's delay, so that it
// completes at the target, and the trailing one by the same amount.
TEST(PulseShape, CompensationMovesBothCallsAndHoldsTheWidth) {
    test::LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 3, 500));
    rig.line.steadyCallNs = 300'000;

    rig.run({.pps = true, .compensate = true, .shape = {.width = 20ms}});

    ASSERT_EQ(rig.events.size(), 3u);
    for (std::size_t i = 0; i < rig.events.size(); ++i) {
        const EngineEvent& event = rig.events[i];
        EXPECT_NEAR(event.estimateNs, 300'000, 5'000) << i;
        EXPECT_GE(event.completionLatenessNs(), 0) << i;
        EXPECT_LT(event.completionLatenessNs(), 5'000) << i;
        EXPECT_NEAR(event.widthNs, 20'000'000, 10'000) << i;
        // The two calls' own time, not the width between them.
        EXPECT_NEAR(event.ioctlNs, 600'000, 10'000) << i;
    }
}

// The call back to rest has a delay of its own, here a third of the leading
// call's: it is entered early by that, so that it completes the width after the
// leading call did, and the port is kept warm before it as before the leading
// one. The rest calls are its twin, so the width holds from the first pulse;
// the leading call's aim starts from them and moves to its own calls' delay as
// they come, never early.
TEST(PulseShape, TrailingCallIsAimedByItsOwnDelayWithThePortKeptWarm) {
    test::LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 12, 500));
    rig.line.leadingCallNs = std::deque<std::int64_t>(20, 300'000);
    rig.line.steadyCallNs = 100'000;

    rig.run({.pps = true, .compensate = true, .shape = {.width = 20ms}});

    ASSERT_EQ(rig.events.size(), 12u);
    for (std::size_t i = 0; i < rig.events.size(); ++i) {
        const EngineEvent& event = rig.events[i];
        EXPECT_NEAR(event.widthNs, 20'000'000, 5'000) << i;
        EXPECT_GE(event.completionLatenessNs(), 0) << i;
        if (i >= timing::CallDelayEstimator::kCallsToLearn) {
            EXPECT_NEAR(event.completionLatenessNs(), 0, 5'000) << i;
        }
        // Where the trailing call was entered: its own time before its completion.
        const std::int64_t leadingDoneNs = event.fired.totalNanoseconds() + event.leadingCallNs;
        const std::int64_t trailingEntryNs = leadingDoneNs + event.widthNs - (event.ioctlNs - event.leadingCallNs);
        EXPECT_NEAR(trailingEntryNs, leadingDoneNs + 19'900'000, 5'000) << i;
        std::vector<std::int64_t> probes;
        for (const std::int64_t probeNs : rig.line.probeTimesNs)
            if (probeNs > leadingDoneNs && probeNs < trailingEntryNs)
                probes.push_back(probeNs);
        // A spin of the guard's length (2 ms) with a probe every 200 us, none in the last 30 us.
        ASSERT_GE(probes.size(), 8u) << i;
        EXPECT_LE(probes.back(), trailingEntryNs - 30'000) << i;
        EXPECT_GT(probes.back(), trailingEntryNs - 250'000) << i;
    }
}

// After a wait of the width the way from the spin's end into the trailing call
// is colder than a rest call's in the middle of a spin: here the call back to
// rest takes 30 us more than the rest calls do. Its aim starts from the rest
// calls' and moves to its own calls' delay as they come (late, never early,
// while it learns), so that from the eighth pulse on the width holds.
TEST(PulseShape, TrailingCallSlowerThanTheRestCallsIsAimedByItsOwnCalls) {
    constexpr std::int64_t kWidthNs = 100'000'000;
    test::LoopRig rig(simNs(12, 0, 0, 500), simNs(12, 0, 12, 500));
    rig.line.steadyCallNs = 100'000;
    rig.line.highCallNs = std::deque<std::int64_t>(20, 130'000);

    rig.run({.pps = true, .compensate = true, .shape = {.width = 100ms}});

    ASSERT_EQ(rig.events.size(), 12u);
    for (std::size_t i = 0; i < rig.events.size(); ++i) {
        const EngineEvent& event = rig.events[i];
        const bool learnt = i >= timing::CallDelayEstimator::kCallsToLearn;
        EXPECT_EQ(event.estimateLearning, !learnt) << i;
        EXPECT_GE(event.widthNs, kWidthNs - 3'000) << i;
        EXPECT_LE(event.widthNs, kWidthNs + (learnt ? 3'000 : 33'000)) << i;
        EXPECT_NEAR(event.completionLatenessNs(), 0, 3'000) << i;  // the leading call's aim is its own
    }
}

// With Pre-trig and a 20 ms width the thread wakes four times a second. Once
// 64 wake-ups are in (16 s), the leading spin still begins one guard of its
// floor (1 ms) before its target, but the trailing one only the recent worst
// wake-up (50 us) x 1.5 + 100 us before its aim: less the 50 us it wakes late,
// 950 and 125 us. Before that, both begin 1.95 ms early.
TEST(PulseShape, TheTrailingSpinIsSizedByTheWakeUpsNotByTheLeadingFloor) {
    constexpr std::int64_t kWidthNs = 20'000'000;
    test::LoopRig rig(simNs(12, 0, 0, 0), simNs(12, 0, 30, 0));
    rig.run(shaped({.width = 20ms}, true));

    // The first probe after `fromNs`, before the edge at `edgeNs`: where a spin began.
    const auto spinLead = [&](std::int64_t fromNs, std::int64_t edgeNs) {
        const auto first = std::find_if(rig.line.probeTimesNs.begin(), rig.line.probeTimesNs.end(),
                                        [&](std::int64_t ns) { return ns > fromNs; });
        return first == rig.line.probeTimesNs.end() ? std::int64_t{-1} : edgeNs - *first;
    };
    ASSERT_GE(rig.events.size(), 56u);
    for (std::size_t i = 0; i < rig.events.size(); ++i) {
        const EngineEvent& event = rig.events[i];
        ASSERT_TRUE(event.lineSent) << i;
        const std::int64_t targetNs = event.target.totalNanoseconds();
        const std::int64_t trailingAimNs = event.fired.totalNanoseconds() + event.leadingCallNs + kWidthNs;
        const bool trusted = targetNs >= simNs(12, 0, 17, 0);
        const bool early = targetNs < simNs(12, 0, 15, 0);
        if (!trusted && !early)
            continue;
        EXPECT_NEAR(spinLead(targetNs - 5'000'000, targetNs), trusted ? 950'000 : 1'950'000, 5'000) << i;
        EXPECT_NEAR(spinLead(targetNs + kWidthNs / 2, trailingAimNs), trusted ? 125'000 : 1'950'000, 5'000) << i;
    }
}

}  // namespace
