// The tick and the beep follow the schedule, on a simulated clock: one sound at
// each pulse when the period is longer than a second, one at the pulse of each
// whole second otherwise, and none at a pulse held while the clock is not
// trusted; on the pulses' grid still when the kernel's TAI offset moves.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/LoopRig.h"
#include "timing/TickSound.h"

using namespace ostrel;
using namespace std::chrono_literals;
using pulse::PulseSchedule;
using pulse::TimeScale;
using test::simNs;

namespace {

constexpr std::int64_t kTaiOffsetSeconds = 37;

struct SoundCase {
    const char* name;
    PulseSchedule schedule;
    std::vector<std::int64_t> expectedUsAfterNoon;  // the sounds from 12:00:00.030 to 12:00:12.030
    int startSecond = 0;                            // armed to start at 12:00:<this>, when not 0
    int taiOffsetMovesAtSecond = 0;                 // the kernel's TAI offset is 38 s from 12:00:<this>.500, when not 0
};

class SoundsOnTheSchedule : public testing::TestWithParam<SoundCase> {};

// The kernel does not trust its clock from 12:00:03.500 to 12:00:08.500.
bool untrusted(std::int64_t utcNs) { return utcNs >= simNs(12, 0, 3, 500) && utcNs < simNs(12, 0, 8, 500); }

TEST_P(SoundsOnTheSchedule, OneSoundAtEachPulseOfItsPlacesAndNoneBetween) {
    const SoundCase& row = GetParam();
    const std::int64_t fromNs = simNs(12, 0, 0, 30), toNs = simNs(12, 0, 12, 30);
    test::LoopRig rig(fromNs, toNs);
    // The kernel's state when it is read: by the pulse thread on the loop's
    // clock, then by the sound's thread as it goes.
    std::int64_t soundThreadNs = 0;
    const auto readNs = [&] { return soundThreadNs != 0 ? soundThreadNs : rig.clock.peekNs(); };
    rig.kernelClock.taiOffsetAt = [&] {
        return row.taiOffsetMovesAtSecond != 0 && readNs() >= simNs(12, 0, row.taiOffsetMovesAtSecond, 500)
                   ? kTaiOffsetSeconds + 1
                   : kTaiOffsetSeconds;
    };
    rig.kernelClock.synchronizedAt = [&] { return !untrusted(readNs()); };
    timing::EngineOptions options{.pps = true, .tick = true, .compensate = false, .schedule = row.schedule};
    if (row.startSecond != 0)
        options.startAt = os::UtcSample::fromNanoseconds(simNs(12, 0, row.startSecond, 0));
    rig.run(options);
    std::vector<std::int64_t> pulses;
    for (const timing::EngineEvent& event : rig.events)
        if (event.kind == timing::EngineEventKind::EdgePulse)
            pulses.push_back(event.target.totalNanoseconds());

    // What the sound's thread plays: every 5 ms it asks the schedule for the
    // place after the last one it wrote, and once that place is this close, it
    // writes its sound, unless the schedule then holds it.
    const std::shared_ptr<const os::SoundSchedule> places = timing::soundScheduleFor(options, rig.kernelClock);
    constexpr std::int64_t kTopUpNs = 5'000'000;
    std::vector<std::int64_t> heardUs;
    std::int64_t lastPlaceNs = fromNs;
    for (soundThreadNs = fromNs; soundThreadNs < toNs; soundThreadNs += kTopUpNs) {
        const std::int64_t placeNs = places->placeAtOrAfter(std::max(soundThreadNs, lastPlaceNs + 1));
        if (placeNs - soundThreadNs > kTopUpNs || placeNs >= toNs)
            continue;
        lastPlaceNs = placeNs;
        if (places->held(placeNs))
            continue;
        heardUs.push_back((placeNs - simNs(12, 0, 0, 0)) / 1'000);
        EXPECT_NE(std::find(pulses.begin(), pulses.end(), placeNs), pulses.end())
            << "a sound without its pulse " << heardUs.back() << " us after noon";
    }
    EXPECT_EQ(heardUs, row.expectedUsAfterNoon);
}

std::vector<std::int64_t> wholeSecondsUs(std::initializer_list<int> seconds) {
    std::vector<std::int64_t> all;
    for (const int second : seconds)
        all.push_back(second * 1'000'000LL);
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Periods, SoundsOnTheSchedule,
    testing::Values(
        SoundCase{"EveryFiveSecondsOnePerPulse", {.period = 5s}, wholeSecondsUs({5, 10})},
        SoundCase{"TenASecondOnePerSecond", {.period = 100ms}, wholeSecondsUs({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
        // TAI's even seconds are UTC's odd ones while TAI is 37 s ahead.
        SoundCase{"EveryTwoSecondsOfTaiWithTheOffset",
                  {.period = 2s, .offset = -1'500us, .scale = TimeScale::Tai},
                  {998'500, 2'998'500, 4'998'500, 6'998'500, 8'998'500, 10'998'500}},
        SoundCase{"TenASecondWithTheOffset",
                  {.period = 100ms, .offset = 20ms},
                  {1'020'000, 2'020'000, 3'020'000, 4'020'000, 5'020'000, 6'020'000, 7'020'000, 8'020'000, 9'020'000,
                   10'020'000, 11'020'000, 12'020'000}},
        SoundCase{"FromTheArmedStartWithTheOffset",
                  {.period = 1s, .offset = -1'500us},
                  {8'998'500, 9'998'500, 10'998'500, 11'998'500},
                  9},
        // TAI's even seconds become UTC's even ones as the offset moves to 38 s;
        // the pulse of 12:00:06 is missed, its place passed before the loop woke.
        SoundCase{"EveryTwoSecondsOfTaiAcrossAMoveOfTheTaiOffset",
                  {.period = 2s, .scale = TimeScale::Tai},
                  wholeSecondsUs({1, 3, 5, 8, 10, 12}),
                  0,
                  6},
        SoundCase{
            "HeldWithThePulses", {.period = 1s, .holdUnsynchronized = true}, wholeSecondsUs({1, 2, 3, 9, 10, 11, 12})}),
    [](const testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

}  // namespace
