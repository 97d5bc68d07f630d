// Where a sound goes in a running stream to be heard at the turn, from what
// the device reports; and how the sounds are mixed into the stream's frames.
#include "os/linux/sound/SoundAim.h"
#include "os/linux/sound/SoundMixer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ostrel::os::linux_sound::Aim;
using ostrel::os::linux_sound::aimAt;
using ostrel::os::linux_sound::AimKind;
using ostrel::os::linux_sound::SampleFormat;
using ostrel::os::linux_sound::SoundMixer;
using ostrel::os::linux_sound::StreamReport;

constexpr std::int64_t kTurnNs = 1'800'000'000'000'000'000;  // a turn of the UTC second
constexpr std::int64_t ms(std::int64_t milliseconds) { return milliseconds * 1'000'000; }

struct AimCase {
    std::string name;
    StreamReport report;
    std::int64_t readUtcNs;  // the clock read right after the report
    AimKind kind;
    std::int64_t framesAhead;
    std::chrono::nanoseconds outputDelay;
};

void PrintTo(const AimCase& row, std::ostream* out) { *out << row.name; }

StreamReport running(std::int64_t delayFrames, std::int64_t queuedFrames, std::optional<std::int64_t> reportUtcNs,
                     unsigned rate = 48000) {
    return {true, delayFrames, queuedFrames, reportUtcNs, rate};
}

const std::vector<AimCase> kAimCases = {
    // 100 ms before the turn, 40 ms already on its way: 60 ms of silence first.
    {"SteadyStreamAimsTheFrameHeardAtTheTurn", running(1920, 1440, kTurnNs - ms(100)), kTurnNs - ms(100),
     AimKind::Aimed, 2880, 40ms},
    {"TheReportsOwnTimeWinsOverALaterClockRead", running(1920, 1440, kTurnNs - ms(100)), kTurnNs - ms(90),
     AimKind::Aimed, 2880, 40ms},
    {"NoTimestampTakesTheClockReadAfterTheReport", running(1920, 1440, std::nullopt), kTurnNs - ms(90), AimKind::Aimed,
     2400, 40ms},
    {"OtherRateCountsInItsOwnFrames", running(1764, 1323, kTurnNs - ms(100), 44100), kTurnNs - ms(100), AimKind::Aimed,
     2646, 40ms},
    // 15 µs is 0.72 of a frame at 48 kHz.
    {"RoundsToTheNearestFrame", running(1920, 1440, kTurnNs - ms(100) - 15'000), kTurnNs - ms(100), AimKind::Aimed,
     2881, 40ms},
    {"TurnRightAtTheNextFrameIsAimedAtOnce", running(1920, 1440, kTurnNs - ms(40)), kTurnNs - ms(40), AimKind::Aimed, 0,
     40ms},
    {"TurnAlreadyQueuedIsLate", running(1920, 1440, kTurnNs - ms(30)), kTurnNs - ms(30), AimKind::Late, 0, 40ms},
    // After an underrun the stream is prepared again: nothing flows, its delay means nothing yet.
    {"UnderrunRestartNotYetRunningIsUnknown",
     {false, 0, 0, kTurnNs - ms(100), 48000},
     kTurnNs - ms(100),
     AimKind::Unknown,
     0,
     0ns},
    {"RestartedWithFramesQueuedButNotRunningIsUnknown",
     {false, 1440, 1440, kTurnNs - ms(100), 48000},
     kTurnNs - ms(100),
     AimKind::Unknown,
     0,
     0ns},
    // ALSA's "null" takes every frame at once: no delay, nothing queued.
    {"DeviceThatTakesEverythingAtOnceIsUnknown", running(0, 0, kTurnNs - ms(100)), kTurnNs - ms(100), AimKind::Unknown,
     0, 0ns},
    {"DelayShorterThanItsOwnQueueIsUnknown", running(100, 1440, kTurnNs - ms(100)), kTurnNs - ms(100), AimKind::Unknown,
     0, 0ns},
    // PipeWire's plugin at a 512-frame cycle: the cycle it is playing is not in its delay.
    {"SoundServerCycleIsAddedToItsDelay",
     {true, 1920, 1440, kTurnNs - ms(100), 48000, 512},
     kTurnNs - ms(100),
     AimKind::Aimed,
     2368,
     50'666'666ns},
    {"NoRateIsUnknown", running(1920, 1440, kTurnNs - ms(100), 0), kTurnNs - ms(100), AimKind::Unknown, 0, 0ns},
};

class SoundAim : public testing::TestWithParam<AimCase> {};

TEST_P(SoundAim, PlacesTheFirstFrameAtTheTurn) {
    const AimCase& row = GetParam();
    const Aim aim = aimAt(row.report, kTurnNs, row.readUtcNs);
    EXPECT_EQ(aim.kind, row.kind);
    EXPECT_EQ(aim.framesAhead, row.framesAhead);
    EXPECT_EQ(aim.outputDelay, row.outputDelay);
}

INSTANTIATE_TEST_SUITE_P(Rows, SoundAim, testing::ValuesIn(kAimCases),
                         [](const auto& info) { return info.param.name; });

struct CycleCase {
    std::string name;
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;  // frames queued, frames written since the last
    std::int64_t cycleFrames;
};

void PrintTo(const CycleCase& row, std::ostream* out) { *out << row.name; }

const std::vector<CycleCase> kCycleCases = {
    {"NothingTakenYet", {{1920, 1920}, {1920, 0}}, 0},
    {"OneCycleTakenBetweenReports", {{1920, 0}, {1408, 0}}, 512},
    // Topped up by 512 while it took 512: the queue looks unchanged.
    {"WritesBetweenReportsAreCountedIn", {{1920, 0}, {1920, 512}, {1408, 0}}, 512},
    {"TwoCyclesInOneGapDoNotHideTheOneCycleStep", {{1920, 0}, {896, 0}, {1920, 1536}, {1408, 0}}, 512},
    {"TheFirstReportAloneSaysNothing", {{1408, 2048}}, 0},
};

class PluginCycleSteps : public testing::TestWithParam<CycleCase> {};

TEST_P(PluginCycleSteps, IsTheSmallestStepTaken) {
    ostrel::os::linux_sound::PluginCycle cycle;
    for (const auto& [queued, written] : GetParam().reports)
        cycle.observe(queued, written);
    EXPECT_EQ(cycle.frames(), GetParam().cycleFrames);
}

TEST(PluginCycleSteps, ARestartForgetsTheLastQueueButKeepsTheCycle) {
    ostrel::os::linux_sound::PluginCycle cycle;
    cycle.observe(1920, 0);
    cycle.observe(1408, 0);
    cycle.restart();
    cycle.observe(0, 0);  // a new stream: no step from 1408 to 0
    EXPECT_EQ(cycle.frames(), 512);
}

INSTANTIATE_TEST_SUITE_P(Rows, PluginCycleSteps, testing::ValuesIn(kCycleCases),
                         [](const auto& info) { return info.param.name; });

const SampleFormat kMono8{1, 48000, 8};

TEST(SoundMixer, ASoundAcrossTwoTakesGoesOnWhereTheFirstStoppedAndOverlapsAddAndClip) {
    SoundMixer mixer(kMono8);
    mixer.add(std::vector<int>{100, -100, 50}, 2);  // frames 2, 3 and 4
    mixer.add(std::vector<int>{100}, 2);            // on frame 2 too: 200 clips to 127

    EXPECT_EQ(mixer.take(4), (std::vector<std::uint8_t>{128, 128, 255, 28}));
    EXPECT_EQ(mixer.take(3), (std::vector<std::uint8_t>{178, 128, 128}));
}

TEST(SoundMixer, SixteenBitSamplesAreLittleEndianAroundZero) {
    SoundMixer mixer({2, 48000, 16});
    mixer.add(std::vector<int>{-2, 0x1234}, 0);
    EXPECT_EQ(mixer.take(1), (std::vector<std::uint8_t>{0xFE, 0xFF, 0x34, 0x12}));
}

}  // namespace
