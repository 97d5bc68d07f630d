// The pulse loop's pulses around an inserted leap second, at a pulse a second
// and on slower schedules: which 23:59:59 each leaves in, with the offset, the
// pre-trigger, a count and an armed start.
#include <gtest/gtest.h>

#include "support/LoopRig.h"

using namespace ostrel;
using namespace std::chrono_literals;
using test::simNs;
using timing::EngineEventKind;
using timing::EngineOptions;
using Leap = os::KernelClockState::Leap;

namespace {

// Every row gives a schedule and the exact events it must produce. The test builds a simulated
// clock that is put back one second at midnight and a kernel leap state that follows the same
// jump, runs the pulse loop over about five seconds, and compares each event as text. Readings in
// 23:59:59 can come up twice, so the number of steps recorded beside each event tells the second
// pass from the first. Rows are filled by position, so moving a field changes what their values
// mean.
struct LeapRow {
    const char* name;
    // Pulses fall on multiples of the period: with 2s, on 23:59:58, midnight and 00:00:02. With 1s
    // the inserted second is one more place, so the first "Pre 23:59:59.950" belongs to "Edge
    // 23:59:59.000 again", 50 ms later in real time.
    std::chrono::milliseconds period;
    // Added to each edge's place, negative for early, and the pre-trigger moves along. With
    // -1'500us the edge for 23:59:58 is due at 23:59:57.9985 and its pre-trigger at 23:59:57.9485;
    // the expected texts cut these to .998 and .948 and do not round up.
    std::chrono::microseconds offset;
    bool preTrigger;
    // 0 sets no limit, and the row runs to the end of the simulated time with no "Done". With 2,
    // the second edge is followed by a "Done" at the same reading.
    std::uint64_t count;
    bool startAtMidnight;
    // "Pre 23:59:59.950 again": the kind, the clock's reading to the ms, and
    // "again" for a reading in the repeated 23:59:59.
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument type and prints the row's name in place of its raw bytes.
void PrintTo(const LeapRow& row, std::ostream* out) { *out << row.name; }

std::string described(const timing::EngineEvent& event, std::size_t stepsBefore) {
    const char* kind = event.kind == EngineEventKind::EdgePulse         ? "Edge"
                       : event.kind == EngineEventKind::PreTriggerPulse ? "Pre"
                       : event.kind == EngineEventKind::ScheduleDone    ? "Done"
                                                                        : "Other";
    // Both conditions are needed: the first 23:59:59.998 has no step before it, while 00:00:00.998
    // has one but lies outside the repeated second.
    const bool again = stepsBefore > 0 && event.fired.isLastSecondOfDay();
    return std::string(kind) + " " + test::simText(event.fired.totalNanoseconds()) + (again ? " again" : "");
}

class PulsesAroundAnInsertedLeapSecond : public testing::TestWithParam<LeapRow> {};

// The kernel arms the insertion, then reads 23:59:59 a second time (23:59:60).
TEST_P(PulsesAroundAnInsertedLeapSecond, EachPlaceLeavesOnceAtItsSiInstant) {
    const LeapRow& row = GetParam();
    // The extra 100 ms lets in the latest edge expected, 00:00:02.040 in the row with 40'000us,
    // and ends before a pre-trigger at 00:00:02.950 could add an event.
    test::LoopRig rig(simNs(23, 59, 57, 0), simNs(24, 0, 2, 0) + 100'000'000);
    // On reaching midnight the clock goes back 1'000'000'000 ns to 23:59:59.000, so the new day
    // begins one real second later.
    rig.clock.jumps = {{simNs(24, 0, 0, 0), -1'000'000'000}};
    rig.kernelClock.leapAt = [&] {
        // The reading alone cannot tell the two passes apart: 23:59:59.500 is InsertArmed before
        // the jump and InProgress after it. So the jump's done flag is asked first, and the
        // reading then separates the inserted second from the new day.
        if (!rig.clock.jumps[0].done)
            return Leap::InsertArmed;
        return rig.clock.peekNs() < simNs(24, 0, 0, 0) ? Leap::InProgress : Leap::None;
    };
    EngineOptions options{.pps = true,
                          .preTrigger = row.preTrigger,
                          .compensate = false,
                          .schedule = {.period = row.period, .offset = row.offset}};
    options.count = row.count;
    // The start names the place, not the shifted instant: with 2s and -1'500us the first edge
    // leaves at 23:59:59.9985 in the repeated second, and the one for 23:59:58 is not sent.
    if (row.startAtMidnight)
        options.startAt = os::UtcSample::fromNanoseconds(simNs(24, 0, 0, 0));

    rig.run(options);

    std::vector<std::string> fired;
    for (std::size_t i = 0; i < rig.events.size(); ++i)
        fired.push_back(described(rig.events[i], rig.stepsBefore[i]));
    // Whole lists are compared, so a missing, doubled or misplaced pulse fails the row.
    EXPECT_EQ(fired, row.expected);
}

// At a pulse a second 23:59:60 is a place of its own: the first 23:59:59.998
// is its early pulse. On a slower schedule the only place due in 23:59:59 is
// midnight's, and it leaves once, in the repeated second.
INSTANTIATE_TEST_SUITE_P(
    Schedules, PulsesAroundAnInsertedLeapSecond,
    testing::Values(LeapRow{"OnePpsWithPreTrigger",
                            1s,
                            0us,
                            true,
                            0,
                            false,
                            {"Pre 23:59:57.950", "Edge 23:59:58.000", "Pre 23:59:58.950", "Edge 23:59:59.000",
                             "Pre 23:59:59.950", "Edge 23:59:59.000 again", "Pre 23:59:59.950 again",
                             "Edge 00:00:00.000", "Pre 00:00:00.950", "Edge 00:00:01.000", "Pre 00:00:01.950",
                             "Edge 00:00:02.000"}},
                    LeapRow{"OnePpsEarly",
                            1s,
                            -1'500us,
                            false,
                            0,
                            false,
                            {"Edge 23:59:57.998", "Edge 23:59:58.998", "Edge 23:59:59.998", "Edge 23:59:59.998 again",
                             "Edge 00:00:00.998", "Edge 00:00:01.998"}},
                    LeapRow{"TwoSecondsEarly",
                            2s,
                            -1'500us,
                            false,
                            0,
                            false,
                            {"Edge 23:59:57.998", "Edge 23:59:59.998 again", "Edge 00:00:01.998"}},
                    LeapRow{"TwoSecondsEarlyWithPreTrigger",
                            2s,
                            -1'500us,
                            true,
                            0,
                            false,
                            {"Pre 23:59:57.948", "Edge 23:59:57.998", "Pre 23:59:59.948 again",
                             "Edge 23:59:59.998 again", "Pre 00:00:01.948", "Edge 00:00:01.998"}},
                    LeapRow{"TwoSecondsWithPreTrigger",
                            2s,
                            0us,
                            true,
                            0,
                            false,
                            {"Pre 23:59:57.950", "Edge 23:59:58.000", "Pre 23:59:59.950 again", "Edge 00:00:00.000",
                             "Pre 00:00:01.950", "Edge 00:00:02.000"}},
                    LeapRow{"TwoSecondsLateWithPreTrigger",
                            2s,
                            250us,
                            true,
                            0,
                            false,
                            {"Pre 23:59:57.950", "Edge 23:59:58.000", "Pre 23:59:59.950 again", "Edge 00:00:00.000",
                             "Pre 00:00:01.950", "Edge 00:00:02.000"}},
                    // The pre-trigger of 00:00:00.040 is due at 23:59:59.990.
                    LeapRow{"TwoSecondsPreTriggerBeforeALateMidnight",
                            2s,
                            40'000us,
                            true,
                            0,
                            false,
                            {"Pre 23:59:57.990", "Edge 23:59:58.040", "Pre 23:59:59.990 again", "Edge 00:00:00.040",
                             "Pre 00:00:01.990", "Edge 00:00:02.040"}},
                    LeapRow{"TwoSecondsHalfASecondEarly",
                            2s,
                            -500'000us,
                            true,
                            0,
                            false,
                            {"Pre 23:59:57.450", "Edge 23:59:57.500", "Pre 23:59:59.450 again",
                             "Edge 23:59:59.500 again", "Pre 00:00:01.450", "Edge 00:00:01.500"}},
                    LeapRow{"AMinuteEarlyWithPreTrigger",
                            1min,
                            -1'500us,
                            true,
                            0,
                            false,
                            {"Pre 23:59:59.948 again", "Edge 23:59:59.998 again"}},
                    LeapRow{"AnHourEarly", 1h, -1'500us, false, 0, false, {"Edge 23:59:59.998 again"}},
                    // The count ends with midnight's pulse, in the repeated second.
                    LeapRow{"TwoSecondsEarlyCountOfTwo",
                            2s,
                            -1'500us,
                            false,
                            2,
                            false,
                            {"Edge 23:59:57.998", "Edge 23:59:59.998 again", "Done 23:59:59.998 again"}},
                    // Armed for midnight: five from 00:00:00 1.5 ms early begin 1.5 ms before true midnight.
                    LeapRow{"TwoSecondsEarlyFromMidnight",
                            2s,
                            -1'500us,
                            false,
                            0,
                            true,
                            {"Edge 23:59:59.998 again", "Edge 00:00:01.998"}}),
    [](const testing::TestParamInfo<LeapRow>& info) { return std::string(info.param.name); });

}  // namespace
