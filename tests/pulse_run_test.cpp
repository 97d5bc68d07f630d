// The one pulse run that the window and the headless mode share: the port held
// from Start to Stop and released on every way out, and the kernel's clock state
// read once a second.
#include <cerrno>
#include <optional>

#include <gtest/gtest.h>

#include "run/PulseRun.h"
#include "support/FakePlatform.h"

namespace ostrel::run {
using namespace ostrel::status;
namespace {

using Failure = PulseRun::PortOpening::Failure;
using Trace = std::vector<std::string>;

settings::PulseSettings chosenFor(const std::string& port) {
    settings::PulseSettings chosen;
    chosen.port = port;
    return chosen;
}

class PulseRunTest : public testing::Test {
protected:
    PulseRunTest() { fake.openablePorts["COM4"] = 7; }
    test::FakePlatform fake;
};

// A port that cannot take DTR stays held while the failure is told, so no one
// else takes it meanwhile; only releasePort lets it go.
TEST_F(PulseRunTest, APortThatRefusesDtrIsHeldUntilReleased) {
    fake.dtrError = EIO;
    PulseRun run(fake.runServices());

    const PulseRun::PortOpening opening = run.openPort("COM4");

    EXPECT_EQ(opening.failure, Failure::AssertDtr);
    EXPECT_EQ(opening.error, EIO);
    EXPECT_EQ(fake.trace, (Trace{"open COM4", "dtr 7 high"}));
    EXPECT_EQ(run.port(), 7);
    run.releasePort();
    EXPECT_EQ(fake.trace.back(), "close 7");
    EXPECT_EQ(run.port(), os::INVALID_HANDLE_VALUE);
}

TEST_F(PulseRunTest, APortThatDoesNotOpenLeavesNothingHeld) {
    PulseRun run(fake.runServices());
    EXPECT_EQ(run.openPort("COM9").failure, Failure::Open);
    EXPECT_EQ(run.port(), os::INVALID_HANDLE_VALUE);
    EXPECT_EQ(fake.trace, (Trace{"open COM9"}));
}

// Stop releases the port once; a second Stop, and the end of the run, do nothing more.
TEST_F(PulseRunTest, StopReleasesThePortOnce) {
    {
        PulseRun run(fake.runServices());
        ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
        run.start(chosenFor("COM4"));
        EXPECT_TRUE(run.running());
        run.stop();
        EXPECT_FALSE(run.running());
        run.stop();
    }
    EXPECT_EQ(fake.trace, (Trace{"open COM4", "dtr 7 high", "close 7"}));
    EXPECT_TRUE(fake.openPorts.empty());
}

// The loopback's reader is attached to the port the run holds before the engine
// drives it, and let go before the port closes: it gives the port back its line
// discipline. Without a loopback, or without a port, none is opened.
TEST_F(PulseRunTest, TheLoopbacksReaderLivesWithinThePortsHolding) {
    fake.lineEchoes.trace = &fake.trace;
    settings::PulseSettings chosen = chosenFor("COM4");
    chosen.loopback = timing::Loopback::Dcd;
    {
        PulseRun run(fake.runServices());
        ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
        ASSERT_FALSE(run.start(chosen));
        EXPECT_EQ(fake.lineEchoes.openReaders(), 1);
        EXPECT_EQ(run.echoWords(), "waiting for the first echo (echo on DCD by the kernel)");
        run.stop();
        EXPECT_EQ(fake.lineEchoes.openReaders(), 0);
        ASSERT_FALSE(run.start(chosenFor("")));
        run.stop();
    }
    EXPECT_EQ(fake.trace,
              (Trace{"open COM4", "dtr 7 high", "echo open 7 /dev/ttyS3 input 0", "echo reader closed", "close 7"}));
}

// A loopback that cannot be read is said, in the run's words and its light, and the
// pulses go on.
TEST_F(PulseRunTest, ALoopbackThatCannotBeReadIsSaid) {
    fake.lineEchoes.openError = EACCES;
    settings::PulseSettings chosen = chosenFor("COM4");
    chosen.loopback = timing::Loopback::Dsr;
    PulseRun run(fake.runServices());
    ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
    ASSERT_FALSE(run.start(chosen));
    EXPECT_TRUE(run.running());
    const std::string words = run.echoWords();
    EXPECT_EQ(words, "no echo read: the loopback on DSR cannot be read: Permission denied");
    const status::PulseLight light = run.light(test::FakePlatform::at(12, 0, 1, 0));
    ASSERT_FALSE(light.reasons.empty());
    if (light.colour != status::LightColour::Red) {
        EXPECT_EQ(light.colour, status::LightColour::Amber);
        EXPECT_EQ(light.reasons.front(), words);
    }
    EXPECT_NE(run.statusGrid(test::FakePlatform::at(12, 0, 1, 0), "COM4").rows[2].value.find("on the wire " + words),
              std::string::npos);
    run.stop();
}

// A run ended without Stop (the window destroyed, the process ending) still lets the port go.
TEST_F(PulseRunTest, TheEndOfARunReleasesAPortStillHeld) {
    {
        PulseRun run(fake.runServices());
        ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
        run.start(chosenFor("COM4"));
    }
    EXPECT_EQ(fake.trace.back(), "close 7");
    EXPECT_TRUE(fake.openPorts.empty());
}

TEST_F(PulseRunTest, TheKernelClockIsReadOncePerSecond) {
    PulseRun run(fake.runServices());
    run.start(chosenFor(""));
    for (const int millisecond : {100, 400, 900})
        run.clockState(test::FakePlatform::at(12, 0, 7, millisecond));
    EXPECT_EQ(fake.kernelClock.reads.load(), 1);
    run.clockState(test::FakePlatform::at(12, 0, 8, 0));
    EXPECT_EQ(fake.kernelClock.reads.load(), 2);
    run.stop();
}

// Only the last second of a day whose leap second is announced asks the kernel again.
TEST_F(PulseRunTest, ALeapSecondIsLookedForOnlyIn235959OfAnAnnouncedDay) {
    using Leap = os::KernelClockState::Leap;
    fake.kernelClock.leapAt = [] { return Leap::InProgress; };
    PulseRun run(fake.runServices());
    run.start(chosenFor(""));
    EXPECT_FALSE(run.inLeapSecond(test::FakePlatform::at(23, 59, 59, 100))) << "nothing read yet";
    run.clockState(test::FakePlatform::at(23, 59, 58, 900));
    EXPECT_FALSE(run.inLeapSecond(test::FakePlatform::at(23, 59, 58, 950)));
    EXPECT_EQ(fake.kernelClock.reads.load(), 1);
    EXPECT_TRUE(run.inLeapSecond(test::FakePlatform::at(23, 59, 59, 100)));
    EXPECT_EQ(fake.kernelClock.reads.load(), 2);
    run.stop();
}

// Why a run drives no port belongs to that run: a failed opening is not carried
// into the next run, and Stop clears it. A port named and not driven turns the
// light red and is the grid's Port row; none named is the user's choice.
TEST_F(PulseRunTest, EachRunSaysWhyItDrivesNoPortAndForgetsItAtStop) {
    const os::UtcSample now = test::FakePlatform::at(12, 0, 7, 500);
    PulseRun run(fake.runServices());
    ASSERT_EQ(run.openPort("COM9").failure, Failure::Open);
    run.start(chosenFor("COM9"));
    ASSERT_TRUE(run.portAbsence());
    EXPECT_EQ(run.portAbsence()->cause, PortAbsence::Cause::NotOpened);
    EXPECT_EQ(run.portAbsence()->devicePath, run.devicePath("COM9"));
    EXPECT_EQ(run.portNotDrivenLine(), noPortLine(*run.portAbsence()));
    const status::PulseLight light = run.light(now);
    EXPECT_EQ(light.colour, status::LightColour::Red);
    EXPECT_EQ(light.reasons.front(), noPortLine(*run.portAbsence()));
    const status::StatusRow port = run.statusGrid(now, "").rows[2];
    EXPECT_EQ(port.toolTip, noPortLine(*run.portAbsence()));
    EXPECT_EQ("Port " + port.value, port.toolTip) << "the row says the notice without its topic";
    EXPECT_TRUE(port.value.starts_with("not opened: " + run.devicePath("COM9") + ": ")) << port.value;
    run.stop();
    EXPECT_FALSE(run.portAbsence());

    ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
    run.start(chosenFor("COM4"));
    EXPECT_FALSE(run.portAbsence()) << "the last run's failed opening came back";
    EXPECT_FALSE(run.portNotDrivenLine());
    run.stop();

    run.start(chosenFor(""));
    ASSERT_TRUE(run.portAbsence());
    EXPECT_EQ(run.portAbsence()->cause, PortAbsence::Cause::NotNamed);
    EXPECT_FALSE(run.portNotDrivenLine());
    EXPECT_NE(run.light(now).colour, status::LightColour::Red);
    EXPECT_EQ(run.statusGrid(now, "").rows[2].value, "none: tick and beep only");
    run.stop();
}

// The sound's problem is the run's only while Tick or Beep is on, and shows when
// the device fails during the run, not only at Start.
TEST_F(PulseRunTest, TheSoundProblemIsSaidWhileTheRunWantsSound) {
    PulseRun run(fake.runServices());
    settings::PulseSettings chosen;
    chosen.tick = 1;
    run.start(chosen);
    EXPECT_EQ(run.soundProblem(), "");
    fake.engineSound.problemText = "device \"default\" failed: No such device (ENODEV)";
    EXPECT_EQ(run.soundProblem(), fake.engineSound.problemText);
    chosen.tick = 0;
    run.setOptions(chosen);
    EXPECT_EQ(run.soundProblem(), "") << "nothing to play, nothing to say";
    run.stop();
    EXPECT_EQ(run.soundProblem(), "");
}

// A run that holds while the clock is not trusted says so, with the reason, in
// its light and its Pulses row, which also names the schedule.
TEST_F(PulseRunTest, AHeldRunSaysWhyInItsLightAndItsPulsesRow) {
    const os::UtcSample now = test::FakePlatform::at(12, 0, 7, 500);
    settings::PulseSettings chosen = chosenFor("");
    chosen.tick = 1;
    chosen.holdUnsynchronized = 1;
    chosen.schedule.period = std::chrono::milliseconds{100};
    chosen.schedule.offset = std::chrono::microseconds{-1'500};
    fake.kernelClock.synchronized = false;
    PulseRun run(fake.runServices());
    ASSERT_FALSE(run.start(chosen));

    const status::PulseLight light = run.light(now);
    EXPECT_EQ(light.colour, status::LightColour::Amber);
    EXPECT_EQ(status::lightSummary(light),
              "Holding: clock not synchronized: no pulse leaves until the clock is trusted");
    EXPECT_EQ(
        run.statusGrid(now, "").rows[0].value.rfind("holding: clock not synchronized; every 100 ms, \u22121.5 ms; ", 0),
        0u)
        << run.statusGrid(now, "").rows[0].value;
    run.stop();
}

}  // namespace
}  // namespace ostrel::run
