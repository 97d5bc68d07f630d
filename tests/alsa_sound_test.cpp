// The tick and the beep on ALSA's "null" device and on its "file" device, which
// writes what it is given to a file; neither needs a sound card.
#include "os/linux/sound/AlsaSound.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/EngineFakes.h"
#include "timing/TickSound.h"

namespace {

using namespace std::chrono_literals;
using ostrel::os::linux_sound::AlsaSound;
using ostrel::timing::kBeepDuration;
using ostrel::timing::kTickSound;

constexpr unsigned kBeepHz = ostrel::timing::kBeepFrequencyHz;
constexpr unsigned kFramesPerSecond = 48000;  // the tick image's rate

// "null" swallows every write at once and never reports a delay, so frames
// pending say nothing there. Its state does: a write leaves the stream running
// until it is drained. A tick that waited for its samples to play (a drain)
// would return with the stream stopped; one whose samples were not started
// would return with it merely prepared.
TEST(AlsaSoundOnNullDevice, TickIsStillPlayingWhenPlayTickReturns) {
    AlsaSound sound("null", kTickSound, kBeepHz, kBeepDuration);
    ASSERT_TRUE(sound.isOpen());
    EXPECT_FALSE(sound.isPlaying());

    sound.playTick();

    EXPECT_TRUE(sound.isPlaying());
}

TEST(AlsaSoundOnNullDevice, TicksAndBeepsAlternateWithoutLosingTheStream) {
    AlsaSound sound("null", kTickSound, kBeepHz, kBeepDuration);
    ASSERT_TRUE(sound.isOpen());
    for (int round = 0; round < 3; ++round) {
        for (int tick = 0; tick < 3; ++tick) {
            sound.playTick();
            EXPECT_TRUE(sound.isPlaying()) << "round " << round << ", tick " << tick;
        }
        sound.beep(kBeepHz, kBeepDuration);
    }
    EXPECT_EQ(sound.lostSounds(), 0u);
}

// The sound's own thread asks for real-time priority through the same seam as
// the pulse thread, one below it; granted or refused, the sounds play and the
// report says what it got.
TEST(AlsaSoundOnNullDevice, ItsThreadAsksOneBelowThePulseThreadAndPlaysEitherWay) {
    using Kind = ostrel::os::PriorityGrant::Kind;
    for (const ostrel::os::PriorityGrant asked :
         {ostrel::os::PriorityGrant{Kind::RealTime, 98, false}, ostrel::os::PriorityGrant{Kind::None, 0, false}}) {
        ostrel::test::FakePriority priority;
        priority.belowGrant = asked;
        ostrel::test::ScriptedKernelClock kernelClock;  // before the sound, whose thread may read it
        AlsaSound sound("null", kTickSound, kBeepHz, kBeepDuration, &priority);
        ASSERT_TRUE(sound.isOpen());
        sound.playAt(true, false, ostrel::timing::soundScheduleFor({}, kernelClock));
        // A bound on the wait, not a figure: the first turn comes within a second.
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (sound.report().played == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(10ms);

        const ostrel::os::SoundReport report = sound.report();
        ASSERT_TRUE(report.priority);
        EXPECT_EQ(report.priority->kind, asked.kind);
        EXPECT_EQ(report.priority->value, asked.value);
        EXPECT_GE(report.played, 1u);
        EXPECT_EQ(report.lost, 0u);
    }
}

// The "file" device writes what it is given to the file by the time it is closed.
class AlsaSoundOnFileDevice : public testing::Test {
protected:
    void TearDown() override { std::remove(path_.c_str()); }

    std::string deviceName() const { return "file:'" + path_ + "',raw"; }

    std::vector<std::uint8_t> played() const {
        std::ifstream file(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    const std::string path_ = testing::TempDir() + "ostrel_alsa_sound_test.raw";
};

TEST_F(AlsaSoundOnFileDevice, PlaysTheTicksSamplesThenASquareBeepOfTheAskedPitchAndLength) {
    {
        AlsaSound sound(deviceName(), kTickSound, kBeepHz, kBeepDuration);
        ASSERT_TRUE(sound.isOpen());
        sound.playTick();
        sound.beep(kBeepHz, kBeepDuration);
        EXPECT_EQ(sound.lostSounds(), 0u);
    }

    const std::vector<std::uint8_t> bytes = played();
    const std::vector<std::uint8_t> tickSamples(kTickSound.end() - 4, kTickSound.end());
    const std::size_t beepFrames = kFramesPerSecond * kBeepDuration / 1s;
    ASSERT_EQ(bytes.size(), tickSamples.size() + beepFrames);

    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4), tickSamples);
    // Each beep frame as above (+1), at (0) or below (-1) the 128 of silence.
    const std::size_t framesPerHalfCycle = kFramesPerSecond / kBeepHz / 2;
    std::vector<int> beepSides;
    std::vector<int> squareSides;
    for (std::size_t frame = 0; frame < beepFrames; ++frame) {
        const int sample = bytes[tickSamples.size() + frame];
        beepSides.push_back(sample > 128 ? 1 : sample < 128 ? -1 : 0);
        squareSides.push_back(frame / framesPerHalfCycle % 2 == 0 ? 1 : -1);
    }
    EXPECT_EQ(beepSides, squareSides);
}

struct UnusableCase {
    std::string name;
    std::string deviceName;
    std::vector<std::uint8_t> image;
};

// Failures name the row, not its bytes.
void PrintTo(const UnusableCase& row, std::ostream* out) { *out << row.name; }

const std::vector<UnusableCase> kUnusableCases = {
    {"NoSuchDevice", "ostrel_no_such_device", {kTickSound.begin(), kTickSound.end()}},
    {"GarbageImage", "null", {0x47, 0x61, 0x72, 0x62, 0x61, 0x67, 0x65, 0x00, 0xFF, 0x01}},
};

class AlsaSoundUnusable : public testing::TestWithParam<UnusableCase> {
protected:
    // Back to ALSA's default printing, which an earlier instance may have silenced,
    // so that a constructor that failed to silence it is seen here.
    void SetUp() override { snd_lib_error_set_handler(nullptr); }
};

TEST_P(AlsaSoundUnusable, IsClosedAndEveryCallIsSilent) {
    const UnusableCase& row = GetParam();
    testing::internal::CaptureStderr();
    {
        AlsaSound sound(row.deviceName, row.image, kBeepHz, kBeepDuration);
        EXPECT_FALSE(sound.isOpen());
        sound.playTick();
        sound.beep(kBeepHz, kBeepDuration);
        EXPECT_FALSE(sound.isPlaying());
        EXPECT_EQ(sound.lostSounds(), 0u) << "nothing is lost where nothing could be played";
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, AlsaSoundUnusable, testing::ValuesIn(kUnusableCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
