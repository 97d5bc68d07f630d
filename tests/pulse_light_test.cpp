// The state light's colour and word for the states a run goes through, and
// lateness in words.
#include "status/PulseLight.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "status/EchoLight.h"
#include "status/LatenessWords.h"
#include "status/StatusWords.h"
#include "support/EngineEvents.h"
#include "support/FakePlatform.h"

using namespace ostrel::status;

namespace ostrel::timing {
namespace {

using Kind = EngineEventKind;
using test::FakePlatform;

// Seconds count from 09:15:00 UTC and may run past 59: 61 stands for 09:16:01, which lets a case
// look back over more than a minute.
os::UtcSample at(int second, int ms = 0) { return FakePlatform::at(9, 15, second, ms); }

// The lateness is signed, negative for a pulse that left early. A nonzero error is the errno of a
// call on the line that failed.
EngineEvent edge(int second, std::int64_t latenessNs, int error = 0) {
    return test::sentPulse(Kind::EdgePulse, at(second), latenessNs, 0, error);
}

// Placed 200 ms into its second, so it comes after an edge of the same second and still before the
// moment of judgement, 500 ms in.
EngineEvent other(Kind kind, int second, int error = 0) { return test::engineEvent(kind, at(second, 200), error); }

// The error bound is the same in both states, so a row that turns amber here does so by the
// unsynchronized flag alone.
os::KernelClockState synchronizedClock(bool synchronized) {
    os::KernelClockState state;
    state.unsynchronized = !synchronized;
    state.maxErrorUs = 800;
    return state;
}

const os::PriorityGrant kRealTime{os::PriorityGrant::Kind::RealTime, 99, false};
// -20 is the strongest nice value Linux has, so the amber row that uses it shows that no nice
// grant stands in for a real-time one.
const os::PriorityGrant kNiceOnly{os::PriorityGrant::Kind::Nice, -20, false};
// The light's limit is 1 ms to either side: 1'200 ns lies far inside it, and kLate is three times
// beyond it.
constexpr std::int64_t kGood = 1'200;      // 1.2 µs
constexpr std::int64_t kLate = 3'000'000;  // 3 ms

struct LightCase {
    const char* name;
    std::vector<EngineEvent> events;
    // Counted from 09:15:00; the test judges the light half a second after this.
    int nowSecond;
    // Empty when there is no reading. The first row leaves both this and the priority empty and
    // expects green, so a missing reading is no warning by itself.
    std::optional<os::KernelClockState> clock;
    std::optional<os::PriorityGrant> priority;
    LightColour colour;
    const char* word;
    const char* reason;  // found in one of the reasons
};

class PulseLightTest : public testing::TestWithParam<LightCase> {};

// Every event goes into both accounts, because the light is made from the two together. The health
// snapshot is asked without a time, while the minute's summary is cut at now. So a lost port can
// still be red at second 200, while a late pulse is forgotten once it is more than a minute old.
TEST_P(PulseLightTest, JudgesTheRun) {
    const LightCase& row = GetParam();
    PulseHealth health(false);
    PulseMinute minute(false);
    for (const EngineEvent& event : row.events) {
        health.record(event);
        minute.record(event);
    }
    // Half a second past the row's second puts all of its events in the past. In
    // LatePulseOverAMinuteAgoIsForgotten now is 61.5 s, so the late pulse at 1 s is 60.5 s old and
    // gone, while the good one at 59 s still counts.
    const os::UtcSample now = at(row.nowSecond, 500);
    const PulseLight light = pulseLight(health.snapshot(), minute.summary(now), row.clock, row.priority);
    EXPECT_EQ(light.colour, row.colour);
    EXPECT_EQ(light.word, row.word);
    // The reasons are joined so that a row can ask for one at any place in the list; the newline
    // keeps a match from spanning two of them.
    std::string reasons;
    for (const std::string& reason : light.reasons)
        reasons += reason + '\n';
    EXPECT_NE(reasons.find(row.reason), std::string::npos) << reasons;
}

// Red wins over amber, but the warnings stay in the list. The last row checks this: the port is
// lost, yet the reason it looks for is the clock's. The lambda turns the row's name into the
// test's name, so GoogleTest needs each name to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Light, PulseLightTest,
    testing::Values(
        LightCase{
            "StartedNothingYet", {}, 1, std::nullopt, std::nullopt, LightColour::Green, "On time", "nothing amiss"},
        LightCase{"GoodPulsesSynchronizedRealTime",
                  {edge(1, kGood), edge(2, -kGood)},
                  2,
                  synchronizedClock(true),
                  kRealTime,
                  LightColour::Green,
                  "On time",
                  "within 1 ms"},
        LightCase{"UnsynchronizedClock",
                  {edge(1, kGood)},
                  1,
                  synchronizedClock(false),
                  kRealTime,
                  LightColour::Amber,
                  "Warning",
                  "clock not synchronized"},
        LightCase{"NoRealTimePriority",
                  {edge(1, kGood)},
                  1,
                  synchronizedClock(true),
                  kNiceOnly,
                  LightColour::Amber,
                  "Warning",
                  "real-time priority: refused, pulses less exact"},
        LightCase{"LatePulseThisMinute",
                  {edge(1, kLate), edge(2, kGood)},
                  2,
                  synchronizedClock(true),
                  kRealTime,
                  LightColour::Amber,
                  "Warning",
                  "1 pulse more than 1 ms"},
        LightCase{"EarlyBeyondTheLimitCountsAsLate",
                  {edge(1, -kLate)},
                  1,
                  synchronizedClock(true),
                  kRealTime,
                  LightColour::Amber,
                  "Warning",
                  "1 pulse more than 1 ms"},
        LightCase{"LatePulseOverAMinuteAgoIsForgotten",
                  {edge(1, kLate), edge(59, kGood)},
                  61,
                  synchronizedClock(true),
                  kRealTime,
                  LightColour::Green,
                  "On time",
                  "within 1 ms"},
        LightCase{"MissedPulseThisMinute",
                  {other(Kind::EdgeMissed, 3)},
                  4,
                  synchronizedClock(true),
                  kRealTime,
                  LightColour::Amber,
                  "Warning",
                  "1 pulse missed"},
        LightCase{"PortLost",
                  {edge(1, kGood), other(Kind::PortLost, 2, ENODEV)},
                  3,
                  synchronizedClock(true),
                  kRealTime,
                  LightColour::Red,
                  "Not pulsing",
                  "port lost: device removed (ENODEV)"},
        LightCase{"PortLostOutlivesTheMinute",
                  {other(Kind::PortLost, 2, EIO)},
                  200,
                  synchronizedClock(true),
                  kRealTime,
                  LightColour::Red,
                  "Not pulsing",
                  "port lost"},
        LightCase{"PortBackWithinTheMinute",
                  {other(Kind::PortLost, 2, ENODEV), other(Kind::PortBack, 5), edge(6, kGood)},
                  7,
                  synchronizedClock(true),
                  kRealTime,
                  LightColour::Amber,
                  "Warning",
                  "lost and back"},
        LightCase{"FailingDtrCalls",
                  {edge(1, kGood, EPERM), edge(2, kGood, EPERM)},
                  2,
                  synchronizedClock(true),
                  kRealTime,
                  LightColour::Red,
                  "Not pulsing",
                  "2 DTR calls failed"},
        LightCase{"RedReasonsComeWithTheWarnings",
                  {other(Kind::PortLost, 2, ENXIO)},
                  3,
                  synchronizedClock(false),
                  kNiceOnly,
                  LightColour::Red,
                  "Not pulsing",
                  "clock not synchronized"}),
    [](const auto& info) { return info.param.name; });

// The port the user named and the run could not open: red, and the why comes
// first, before the figures of pulses that were never sent.
TEST(PulseLight, APortNamedButNotDrivenIsRedAndSaidFirst) {
    const std::string why = "Port not opened: /dev/ttyUSB0: no such file or directory (ENOENT); tick and beep only";
    // The two empty accounts stand for a run without a single pulse. The unsynchronized clock adds
    // a second reason, so that there is an order to check.
    const PulseLight light = pulseLight({}, {}, synchronizedClock(false), kRealTime, why);
    EXPECT_EQ(light.colour, LightColour::Red);
    // The summary is the light's word, a colon and the first reason, so this comparison also
    // proves that the port's sentence stands in front.
    EXPECT_EQ(lightSummary(light), "Not pulsing: " + why);
    EXPECT_EQ(light.reasons.size(), 2u) << "the clock's warning stays in the tooltip";
}

// What the loopback saw over a light that was green: a pulse not seen on the wire
// turns it amber for a minute, three in a row red; a red light stays red.
struct EchoLightCase {
    const char* name;
    LightColour before;
    // The rows fill it with a flag set only in NoReader, the number of pulses in a row not seen,
    // and the second of the last one not seen.
    EchoSight sight;
    // On the same scale as the last second in the sight; the difference between the two decides
    // whether the minute is over.
    std::int64_t nowSeconds;
    LightColour after;
    const char* firstReason;  // null: the light's own, unchanged
};

class EchoLightTest : public testing::TestWithParam<EchoLightCase> {};

// judgeEcho changes the light it is given. The light starts with one reason of its own, so the
// front of the list tells whether the echo put its words first or left the light alone.
TEST_P(EchoLightTest, TurnsTheLightByThePulsesNotSeenOnTheWire) {
    const EchoLightCase& row = GetParam();
    PulseLight light{row.before, "before", {"its own reason"}};
    judgeEcho(light, row.sight, row.nowSeconds, "the echo's words");
    EXPECT_EQ(light.colour, row.after);
    EXPECT_EQ(light.reasons.front(), row.firstReason ? row.firstReason : "its own reason");
}

// The minute ends at exactly 60 s: last unseen at 1002, the light is still amber at 1061 (59 s)
// and green at 1062 (60 s). Three in a row is the step from amber to red. In the last row the
// light is red already, so even five in a row must not displace its own first reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, EchoLightTest,
    testing::Values(
        EchoLightCase{"EveryPulseSeen", LightColour::Green, {false, 0, 0}, 1000, LightColour::Green, nullptr},
        EchoLightCase{"OneNotSeen",
                      LightColour::Green,
                      {false, 1, 1000},
                      1000,
                      LightColour::Amber,
                      "a pulse was not seen on the wire: the echo's words"},
        EchoLightCase{"TwoInARow",
                      LightColour::Green,
                      {false, 2, 1001},
                      1001,
                      LightColour::Amber,
                      "a pulse was not seen on the wire: the echo's words"},
        EchoLightCase{"ThreeInARowIsACutCable",
                      LightColour::Amber,
                      {false, 3, 1002},
                      1002,
                      LightColour::Red,
                      "the echo's words: is the loopback's cable pulled or cut?"},
        EchoLightCase{"SeenAgainButWithinTheMinute",
                      LightColour::Green,
                      {false, 0, 1002},
                      1061,
                      LightColour::Amber,
                      "a pulse was not seen on the wire: the echo's words"},
        EchoLightCase{"AMinuteAfter", LightColour::Green, {false, 0, 1002}, 1062, LightColour::Green, nullptr},
        EchoLightCase{"NoReader", LightColour::Green, {true, 0, 0}, 1000, LightColour::Amber, "the echo's words"},
        EchoLightCase{"ARedLightStays", LightColour::Red, {false, 5, 1000}, 1000, LightColour::Red, nullptr}),
    [](const auto& info) { return info.param.name; });

// A stopped light still carries a reason, since whoever reads the first one needs the list not to
// be empty.
TEST(PulseLight, StoppedIsOffAndSaysSo) {
    const PulseLight light = stoppedLight();
    EXPECT_EQ(light.colour, LightColour::Off);
    EXPECT_EQ(light.word, "Stopped");
    EXPECT_FALSE(light.reasons.empty());
}

// The figure is rounded to one decimal, halves away from zero, and the unit is chosen by the
// rounded figure. So 49 ns is 0.0 and becomes "on time", 50 ns becomes 0.1 µs, and 999'950 ns,
// which would read 1000.0 µs, becomes 1.0 ms.
TEST(LatenessWords, SaysTheSideInsteadOfASign) {
    const std::vector<std::pair<std::int64_t, std::string>> rows = {
        {400, "0.4 µs after"},
        {-1'234, "1.2 µs before"},
        {49, "on time"},
        {-49, "on time"},
        {50, "0.1 µs after"},
        {-4'450, "4.5 µs before"},
        {999'949, "999.9 µs after"},
        {999'950, "1.0 ms after"},
        {-12'345'678, "12.3 ms before"},
    };
    for (const auto& [nanoseconds, words] : rows)
        EXPECT_EQ(latenessWords(nanoseconds), words) << nanoseconds << " ns";
}

}  // namespace
}  // namespace ostrel::timing

namespace ostrel::status {
namespace {

// What a run was asked, over a light its figures alone would leave green: a hold
// on a clock not trusted, an armed first pulse still to come, a loopback that sees
// nothing, and a port not driven, which stays red whatever else is asked.
struct RunAskedCase {
    const char* name;
    bool holds;          // the schedule holds while the clock is not synchronized
    bool synchronized;   // the kernel's clock
    int firstPulseIn;    // s from now to an armed run's first pulse; 0: not armed, <0: already left
    int noEchoesInARow;  // with a loopback; -1: none
    bool portNotDriven;
    LightColour colour;
    const char* word;
    // Compared whole and with the front of the list, unlike LightCase's reason, which may be part
    // of any of them.
    const char* firstReason;
};

class RunAskedTest : public testing::TestWithParam<RunAskedCase> {};

TEST_P(RunAskedTest, JudgesTheLightOnWhatTheRunWasAsked) {
    const RunAskedCase& row = GetParam();
    RunInputs run;
    // The expected texts count from this instant: a first pulse in 46 s is announced for 09:15:46.
    run.now = test::FakePlatform::at(9, 15, 0, 0);
    os::KernelClockState clock;
    clock.unsynchronized = !row.synchronized;
    run.clock = clock;
    run.priority = os::PriorityGrant{os::PriorityGrant::Kind::RealTime, 99, false};
    run.schedule.holdUnsynchronized = row.holds;
    // With 0 the field stays unset and the run is not armed. With -1 the first pulse lies one
    // second back, and the light must treat the run as under way, not as armed.
    if (row.firstPulseIn != 0)
        run.firstPulse = os::UtcSample{run.now.seconds + row.firstPulseIn, 0};
    // With -1 there is no echo account at all, which differs from an account with no misses.
    if (row.noEchoesInARow >= 0) {
        EchoAccount echo;
        echo.on = true;
        // The input and the method are what the expected words "echo on DCD by the kernel" are
        // made from.
        echo.input = os::EchoInput::Dcd;
        echo.method = os::EchoMethod::PpsLineDiscipline;
        echo.noEchoInARow = static_cast<std::uint64_t>(row.noEchoesInARow);
        // The last miss is dated now, so the minute in which it colours the light is still
        // running.
        echo.lastNoEchoSeconds = row.noEchoesInARow > 0 ? run.now.seconds : 0;
        run.echo = echo;
    }
    const std::optional<std::string> notDriven =
        row.portNotDriven ? std::optional<std::string>("Port not opened: /dev/ttyUSB0") : std::nullopt;
    const PulseLight light = pulseLight(run, notDriven);
    EXPECT_EQ(light.colour, row.colour);
    EXPECT_EQ(light.word, row.word);
    // Fatal, because front() on an empty list is undefined behaviour.
    ASSERT_FALSE(light.reasons.empty());
    EXPECT_EQ(light.reasons.front(), row.firstReason);
    // Holds for HeldOnAnUntrustedClock and ArmedWhileHeld. The whole list is counted, as the plain
    // clock warning could otherwise hide behind the first reason.
    if (row.holds && !row.synchronized && !row.portNotDriven) {
        EXPECT_EQ(std::count(light.reasons.begin(), light.reasons.end(), std::string(kClockUnsynchronized)), 0)
            << "no pulse follows the clock while held";
    }
}

// Written out in full here, unlike kClockUnsynchronized, so a rewording of the light's sentence
// fails the row.
constexpr const char* kHeld = "clock not synchronized: no pulse leaves until the clock is trusted";

// The rows with two conditions fix which one speaks first: a port not driven goes before the hold,
// and an armed first pulse goes before both the hold and a single missing echo.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunAskedTest,
    testing::Values(
        RunAskedCase{"HoldOnATrustedClock", true, true, 0, -1, false, LightColour::Green, "On time",
                     "running, nothing amiss"},
        RunAskedCase{"HeldOnAnUntrustedClock", true, false, 0, -1, false, LightColour::Amber, "Holding", kHeld},
        RunAskedCase{"NotHeldOnAnUntrustedClock", false, false, 0, -1, false, LightColour::Amber, "Warning",
                     kClockUnsynchronized},
        RunAskedCase{"ArmedWhileHeld", true, false, 46, -1, false, LightColour::Blue, "Armed",
                     "first pulse at 09:15:46 UTC, in 46 s"},
        RunAskedCase{"ArmedFirstPulseLeft", false, true, -1, -1, false, LightColour::Green, "On time",
                     "running, nothing amiss"},
        RunAskedCase{"HeldButNotDriven", true, false, 0, -1, true, LightColour::Red, "Not pulsing",
                     "Port not opened: /dev/ttyUSB0"},
        RunAskedCase{"ThreeNoEchoesIsACutCable", false, true, 0, 3, false, LightColour::Red, "Not on the wire",
                     "no echo from the last 3 pulses (echo on DCD by the kernel): is the loopback's cable pulled or "
                     "cut?"},
        RunAskedCase{"ANoEchoWhileArmed", false, true, 10, 1, false, LightColour::Blue, "Armed",
                     "first pulse at 09:15:10 UTC, in 10 s"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ostrel::status
