// The headless run's status lines: a line for each change of the clock's state,
// and the start and summary lines in the window's words.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "headless/HeadlessStatus.h"

namespace ostrel::headless {
namespace {

using os::KernelClockState;
using Leap = KernelClockState::Leap;

KernelClockState clockOf(bool unsynchronized, Leap leap) {
    KernelClockState clock;
    clock.unsynchronized = unsynchronized;
    clock.maxErrorUs = 500;
    clock.leap = leap;
    return clock;
}

const KernelClockState kSynchronized = clockOf(false, Leap::None);

// A line each time the light changes colour, and none while it keeps it.
TEST(LightWatch, SaysEachChangeOfColourOnce) {
    const timing::PulseLight green{timing::LightColour::Green, "On time", {"running, nothing amiss"}};
    const timing::PulseLight amber{timing::LightColour::Amber, "Warning", {"1 pulse missed in the last minute"}};
    const timing::PulseLight red{timing::LightColour::Red, "Not pulsing", {"port lost: device removed (ENODEV)"}};
    LightWatch watch(green);
    EXPECT_EQ(watch.change(green), std::nullopt);
    EXPECT_EQ(watch.change(amber), "state Warning: 1 pulse missed in the last minute");
    EXPECT_EQ(watch.change(amber), std::nullopt);
    EXPECT_EQ(watch.change(red), "state Not pulsing: port lost: device removed (ENODEV)");
    EXPECT_EQ(watch.change(green), "state On time: running, nothing amiss");
}

struct ClockChangeCase {
    const char* name;
    KernelClockState before;
    KernelClockState after;
    std::vector<std::string> lines;
};

class ClockWatchTest : public testing::TestWithParam<ClockChangeCase> {};

TEST_P(ClockWatchTest, SaysWhatChangedOnce) {
    ClockWatch watch(GetParam().before);
    EXPECT_EQ(watch.changes(GetParam().after), GetParam().lines);
    EXPECT_EQ(watch.changes(GetParam().after), std::vector<std::string>{}) << "said again";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ClockWatchTest,
    testing::Values(
        ClockChangeCase{"NoChange", kSynchronized, kSynchronized, {}},
        ClockChangeCase{"SynchronizationLost",
                        kSynchronized,
                        clockOf(true, Leap::None),
                        {"clock not synchronized: pulses follow an unsynchronized clock"}},
        ClockChangeCase{
            "SynchronizedAgain", clockOf(true, Leap::None), kSynchronized, {"Clock: synchronized, ±0.5 ms"}},
        ClockChangeCase{
            "LeapSecondArmed", kSynchronized, clockOf(false, Leap::InsertArmed), {"leap second at midnight UTC"}},
        ClockChangeCase{
            "LeapSecondNow", clockOf(false, Leap::InsertArmed), clockOf(false, Leap::InProgress), {"leap second now"}},
        ClockChangeCase{
            "LeapSecondOver", clockOf(false, Leap::InProgress), kSynchronized, {"leap second: none pending"}},
        ClockChangeCase{
            "BothAtOnce",
            kSynchronized,
            clockOf(true, Leap::DeleteArmed),
            {"clock not synchronized: pulses follow an unsynchronized clock", "leap second at midnight UTC"}}),
    [](const auto& info) { return info.param.name; });

TEST(HeadlessStatus, StartLineNamesThePortTheOptionsThePriorityAndTheClock) {
    HeadlessSetup setup;
    setup.chosen.port = "ttyUSB0";
    setup.chosen.pps = 1;
    setup.chosen.beep = 1;
    const os::PriorityGrant grant{os::PriorityGrant::Kind::RealTime, 99, false};
    EXPECT_EQ(startLine(setup, "/dev/ttyUSB0", grant, kSynchronized),
              "started: port ttyUSB0 (/dev/ttyUSB0); 1 PPS, Beep; port-delay compensation on; pulse log off; "
              "real-time priority: granted (SCHED_FIFO 99); Clock: synchronized, ±0.5 ms");
}

TEST(HeadlessStatus, SummaryLineCountsPulsesAndFailures) {
    timing::PulseHealthSnapshot health;
    health.pulsesSent = 120;
    health.worstRecentLatenessNs = 14'200;
    health.missedPulses = 2;
    health.failedDtrCalls = 1;
    health.lastFailedCallError = EPROTO;
    EXPECT_EQ(summaryLine(health, clockOf(true, Leap::None), 3),
              "Pulses: 120 sent, worst 60 s 14.2 µs, 2 missed; 1 failed DTR call (EPROTO); "
              "clock not synchronized: pulses follow an unsynchronized clock; 3 events dropped unread");
    EXPECT_EQ(summaryLine(timing::PulseHealthSnapshot{}, kSynchronized, 0),
              "Pulses: none yet; no failures; Clock: synchronized, ±0.5 ms");
}

}  // namespace
}  // namespace ostrel::headless
