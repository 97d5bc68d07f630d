// The headless run's status lines: a line for each change of the clock's state,
// and the start and summary lines in the window's words.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "headless/HeadlessStatus.h"
#include "os/linux/system/SystemdServiceManager.h"

namespace ostrel::headless {
namespace {

using os::KernelClockState;
using Leap = KernelClockState::Leap;

// Compares the text a headless run reports, nearly always as whole strings, so a changed word,
// separator or clause order in the formatters fails here. Start, summary, minute and stop lines
// are built in one call from a setup or health snapshot plus a clock state. LightWatch and
// ClockWatch instead remember what they were last given, so in their tests the order of calls is
// part of the case. The helper below builds the clock states that most of the tests share.
KernelClockState clockOf(bool unsynchronized, Leap leap) {
    KernelClockState clock;
    clock.unsynchronized = unsynchronized;
    // Printed in milliseconds: 500 µs becomes the "±0.5 ms" in the expected lines. The wording for
    // an unsynchronized clock shows no error figure.
    clock.maxErrorUs = 500;
    clock.leap = leap;
    return clock;
}

const KernelClockState kSynchronized = clockOf(false, Leap::None);

// A line each time the light changes colour, and none while it keeps it.
TEST(LightWatch, SaysEachChangeOfColourOnce) {
    const status::PulseLight green{status::LightColour::Green, "On time", {"running, nothing amiss"}};
    const status::PulseLight amber{status::LightColour::Amber, "Warning", {"1 pulse missed in the last minute"}};
    const status::PulseLight red{status::LightColour::Red, "Not pulsing", {"port lost: device removed (ENODEV)"}};
    // The light given at construction counts as already said, so the first change(green) yields
    // nothing.
    LightWatch watch(green);
    EXPECT_EQ(watch.change(green), std::nullopt);
    // The line is "state ", the light's words, a colon and its reason. Amber is now the remembered
    // light, which is why the same call straight after returns nullopt.
    EXPECT_EQ(watch.change(amber), "state Warning: 1 pulse missed in the last minute");
    EXPECT_EQ(watch.change(amber), std::nullopt);
    EXPECT_EQ(watch.change(red), "state Not pulsing: port lost: device removed (ENODEV)");
    // Going back to green is also reported: the comparison is with the last light, not with the
    // worst or the first one.
    EXPECT_EQ(watch.change(green), "state On time: running, nothing amiss");
}

struct ClockChangeCase {
    // Becomes the test's name suffix, so it must be unique and use only characters GoogleTest
    // accepts there, with no spaces or dashes.
    const char* name;
    KernelClockState before;
    KernelClockState after;
    // In the order they must come out; an empty list means the step from before to after says
    // nothing.
    std::vector<std::string> lines;
};

class ClockWatchTest : public testing::TestWithParam<ClockChangeCase> {};

TEST_P(ClockWatchTest, SaysWhatChangedOnce) {
    ClockWatch watch(GetParam().before);
    EXPECT_EQ(watch.changes(GetParam().after), GetParam().lines);
    // The first call must have stored the new state as the baseline; if changes() kept comparing
    // with the constructor's state, the same lines would come out again here.
    EXPECT_EQ(watch.changes(GetParam().after), std::vector<std::string>{}) << "said again";
}

// Synchronization and leap state are compared separately, so one step can give two lines,
// synchronization first. InsertArmed and DeleteArmed share the same words, and a leap that is over
// gets a line of its own instead of silence.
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
    // The port appears as chosen, with the device path passed beside it in parentheses.
    // Compensation and the pulse log are not set above, so "on" and "off" here are the setup's
    // defaults.
    EXPECT_EQ(startLine(setup, "/dev/ttyUSB0", grant, kSynchronized),
              "started: port ttyUSB0 (/dev/ttyUSB0); 1 PPS, Beep; port-delay compensation on; pulse log off; "
              "real-time priority: granted (SCHED_FIFO 99); Clock: synchronized, ±0.5 ms");
}

TEST(HeadlessStatus, StartLineSaysAShapeOtherThanTheDefault) {
    HeadlessSetup setup;
    setup.chosen.port = "ttyUSB0";
    setup.chosen.pps = 1;
    // A shape clause appears only because these values differ from the default; the test above
    // leaves the shape alone and expects no such clause. It sits between the pulse options and the
    // compensation.
    setup.chosen.shape = {std::chrono::milliseconds{20}, os::ModemLines::Rts, pulse::PulseRest::Deasserted};
    const os::PriorityGrant grant{os::PriorityGrant::Kind::RealTime, 99, false};
    EXPECT_EQ(startLine(setup, "/dev/ttyUSB0", grant, kSynchronized),
              "started: port ttyUSB0 (/dev/ttyUSB0); 1 PPS; shape: 20 ms on RTS, rest deasserted; port-delay "
              "compensation on; pulse log off; real-time priority: granted (SCHED_FIFO 99); Clock: synchronized, "
              "±0.5 ms");
}

TEST(HeadlessStatus, SummaryLineCountsPulsesAndFailures) {
    status::PulseHealthSnapshot health;
    health.pulsesSent = 120;
    // The sign picks the word and the number is shown without it: -400 ns reads "0.4 µs before",
    // while 14'200 ns below reads "14.2 µs after".
    health.lastEdgeLatenessNs = -400;
    health.missedPulses = 2;
    health.failedDtrCalls = 1;
    health.lastFailedCallError = EPROTO;
    status::MinuteSummary minute;
    minute.worstLatenessNs = 14'200;
    // The last argument is the count of dropped events, said at the very end, after the clock.
    // With 0, as in the next call, the clause is left out.
    EXPECT_EQ(summaryLine(health, minute, clockOf(true, Leap::None), 3),
              "Pulses: 120 sent, last edge 0.4 µs before, worst 60 s 14.2 µs after, 2 missed; 1 failed DTR call "
              "(EPROTO); "
              "clock not synchronized: pulses follow an unsynchronized clock; 3 events dropped unread");
    // With nothing counted, the line says "none yet" and "no failures" instead of listing zeros.
    EXPECT_EQ(summaryLine(status::PulseHealthSnapshot{}, {}, kSynchronized, 0),
              "Pulses: none yet; no failures; Clock: synchronized, ±0.5 ms");
}

// Each state's line as the journal files it, so that `journalctl -p warning` shows
// only the amber and red ones.
struct JournalCase {
    const char* name;
    status::LightColour colour;
    const char* line;
};

class JournalPriorityTest : public testing::TestWithParam<JournalCase> {};

TEST_P(JournalPriorityTest, PrefixesTheLineWithItsSyslogPriority) {
    // The number in angle brackets is the syslog level journald reads from the start of a line: 3
    // error, 4 warning, 6 informational. Off and Blue share 6 with Green. The text after the
    // prefix must stay unchanged.
    EXPECT_EQ(journalLine(journalPriority(GetParam().colour), "2026-12-15T08:30:01Z state"), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    States, JournalPriorityTest,
    testing::Values(JournalCase{"Stopped", status::LightColour::Off, "<6>2026-12-15T08:30:01Z state"},
                    JournalCase{"OnTime", status::LightColour::Green, "<6>2026-12-15T08:30:01Z state"},
                    JournalCase{"Armed", status::LightColour::Blue, "<6>2026-12-15T08:30:01Z state"},
                    JournalCase{"Warning", status::LightColour::Amber, "<4>2026-12-15T08:30:01Z state"},
                    JournalCase{"NotPulsing", status::LightColour::Red, "<3>2026-12-15T08:30:01Z state"}),
    [](const testing::TestParamInfo<JournalCase>& info) { return std::string(info.param.name); });

// JOURNAL_STREAM names the journal's stream as "<device>:<inode>"; only an exact match counts.
TEST(JournalStream, NamesOnlyTheFileWithItsDeviceAndInode) {
    using os::linux_service::journalStreamNames;
    EXPECT_TRUE(journalStreamNames("8:1234", 8, 1234));
    // The inode is the largest unsigned 64-bit value, so parsing into a signed or narrower type
    // would fail here.
    EXPECT_TRUE(journalStreamNames("64769:18446744073709551615", 64769, 18446744073709551615ULL));
    // Near misses: a wrong number on either side, trailing text, a missing half, a wrong separator
    // and a minus sign. A lenient number parser would let some of these through.
    for (const char* other : {"8:1235", "9:1234", "8:1234x", "8:", ":1234", "8 1234", "-8:1234", ""})
        EXPECT_FALSE(journalStreamNames(other, 8, 1234)) << other;
    // Null is what getenv gives for a variable that is not set.
    EXPECT_FALSE(journalStreamNames(nullptr, 8, 1234));
}

// The light names an unsynchronized clock first; the summary after it does not say it again.
TEST(HeadlessStatus, MinuteLineNamesTheClockOnce) {
    const std::string unsynchronized = "clock not synchronized: pulses follow an unsynchronized clock";
    const status::PulseLight amber{status::LightColour::Amber, "Warning", {unsynchronized}};
    // The clock clause is dropped from the end because the light's reason already carries it; with
    // the green light below, the clock still closes the line.
    const std::string line = minuteLine(amber, status::PulseHealthSnapshot{}, {}, clockOf(true, Leap::None), 0);
    EXPECT_EQ(line, "Warning: " + unsynchronized + "; Pulses: none yet; no failures");
    const status::PulseLight green{status::LightColour::Green, "On time", {"running, nothing amiss"}};
    EXPECT_EQ(minuteLine(green, status::PulseHealthSnapshot{}, {}, kSynchronized, 0),
              "On time: running, nothing amiss; Pulses: none yet; no failures; Clock: synchronized, ±0.5 ms");
}

// The pulse option is said by the rate that leaves, not "1 PPS" whatever the period.
TEST(HeadlessStatus, StartLineSaysThePulsesRate) {
    const os::PriorityGrant grant{os::PriorityGrant::Kind::RealTime, 99, false};
    // Periods under a second are said as a rate, 1000 / 100 = 10 a second, followed by the period
    // itself. One second gives plain "1 PPS" with no period clause, so the port-delay words come
    // next.
    const std::pair<std::chrono::milliseconds, const char*> rates[] = {
        {std::chrono::milliseconds{100}, "started: No port: tick and beep only; 10 pulses a second; every 100 ms; "},
        {std::chrono::milliseconds{20}, "started: No port: tick and beep only; 50 pulses a second; every 20 ms; "},
        {std::chrono::seconds{1}, "started: No port: tick and beep only; 1 PPS; port-delay"},
        {std::chrono::minutes{1}, "started: No port: tick and beep only; 1 pulse every minute; every minute; "}};
    for (const auto& [period, expected] : rates) {
        HeadlessSetup setup;
        setup.chosen.pps = 1;
        setup.chosen.schedule.period = period;
        const std::string line = startLine(setup, "", grant, kSynchronized);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the rest of the line is left to the other tests.
        EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
    }
}

// A run that holds while the clock is not synchronized sends nothing that follows
// it: its start, change and stop lines say that it holds.
TEST(HeadlessStatus, AHeldRunSaysItHoldsWhereItWouldSayPulsesFollowTheClock) {
    const std::string holding = "holding: the clock is not synchronized";
    const KernelClockState unsynchronized = clockOf(true, Leap::None);
    HeadlessSetup setup;
    setup.chosen.pps = 1;
    setup.chosen.holdUnsynchronized = 1;
    const os::PriorityGrant grant{os::PriorityGrant::Kind::RealTime, 99, false};
    const std::string start = startLine(setup, "", grant, unsynchronized);
    EXPECT_TRUE(start.ends_with("; " + holding)) << start;

    // The second argument tells the watch that the run holds. The start line takes this from the
    // setup, but the watch and stopLine are each told separately, so the three must be given the
    // same answer.
    ClockWatch watch(kSynchronized, true);
    EXPECT_EQ(watch.changes(unsynchronized), std::vector<std::string>{holding});

    const std::string stop = stopLine("SIGTERM", status::PulseHealthSnapshot{}, {}, unsynchronized, 0, true);
    EXPECT_TRUE(stop.ends_with("; " + holding)) << stop;
    // The ending alone would not show whether the usual clock words also appear earlier in the
    // line.
    EXPECT_EQ(stop.find("pulses follow"), std::string::npos) << stop;
}

TEST(HeadlessStatus, StopLineAfterAPortLossCountsWhatFailed) {
    status::PulseHealthSnapshot health;
    health.pulsesSent = 300;
    health.portState = status::PulseHealthSnapshot::PortState::Back;
    health.portBackAt = os::UtcSample{1'797'323'480, 0};  // 2026-12-15T08:31:20Z
    health.portLostError = ENODEV;
    health.portLosses = 1;
    health.callsOnLostPort = 1;
    health.allFailedReopens = 4;
    // The losses follow the clock in a clause of their own, with singular and plural matched to
    // the counts ("1 time", "4 reopen attempts"). "No failures" is not said, and the return of the
    // port is given as time of day only.
    EXPECT_EQ(stopLine("SIGTERM", health, {}, kSynchronized, 0),
              "stopped (SIGTERM): Pulses: 300 sent; port back at 08:31:20; Clock: synchronized, ±0.5 ms; "
              "port lost 1 time (last: device removed (ENODEV)): 1 pulse call failed on the lost port, "
              "4 reopen attempts failed");
    // Without a loss the clause disappears, and the line is the signal's name followed by the
    // ordinary summary.
    EXPECT_EQ(stopLine("SIGINT", status::PulseHealthSnapshot{}, {}, kSynchronized, 0),
              "stopped (SIGINT): Pulses: none yet; no failures; Clock: synchronized, ±0.5 ms");
}

}  // namespace
}  // namespace ostrel::headless
