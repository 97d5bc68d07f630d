// From engine events to the status area's lines: pulse figures, the port, the clock, priority.
#include "status/StatusText.h"

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "status/PriorityGrantText.h"
#include "status/PulseHealth.h"
#include "status/PulseMinute.h"
#include "status/StatusGrid.h"
#include "support/EngineEvents.h"
#include "support/FakePlatform.h"

using namespace ostrel::status;

namespace ostrel::timing {
namespace {

using Kind = EngineEventKind;
using Leap = os::KernelClockState::Leap;
using test::FakePlatform;

// All events of the table fall in the minute 08:30, which is where "port back at 08:30:05" gets
// its time.
constexpr int kHour = 8;
constexpr int kMinute = 30;

// Seconds past 59 run on into the next minute: at(61) is 60 s after at(1), which the test of the
// one-minute window needs.
os::UtcSample at(int second, int ms = 0) { return FakePlatform::at(kHour, kMinute, second, ms); }

// A DTR pulse at the turn of `second` (or at x.950 for `kind` PreTriggerPulse).
EngineEvent pulse(Kind kind, int second, std::int64_t entryNs, std::int64_t leadingCallNs, int error = 0) {
    EngineEvent event =
        test::sentPulse(kind, at(second, kind == Kind::PreTriggerPulse ? 950 : 0), entryNs, leadingCallNs, error);
    // The target doubles as the firing time; how late the pulse was is carried by the nanosecond
    // figures alone. A negative entryNs means that the call was entered before the target.
    event.fired = event.target;
    // The tooltip test reads this back as 41.0 µs.
    event.ioctlNs = 41'000;
    return event;
}

// Port events happen 300 ms into their second, a fraction that the status text leaves out.
EngineEvent portEvent(Kind kind, int second, int error = 0) { return test::engineEvent(kind, at(second, 300), error); }

// A tick without a port: nothing sent on a line.
EngineEvent tickOnly(int second) {
    // It has the kind of an edge pulse but is built without sentPulse(), so it must not count as
    // sent. Its 900 µs of lateness must not show up either: the line stays "Pulses: none yet".
    EngineEvent event = test::engineEvent(Kind::EdgePulse, at(second));
    event.entryLatenessNs = 900'000;
    return event;
}

os::KernelClockState clock(bool unsynchronized, std::int64_t maxErrorUs, std::int64_t estErrorUs,
                           Leap leap = Leap::None) {
    os::KernelClockState state;
    state.unsynchronized = unsynchronized;
    state.maxErrorUs = maxErrorUs;
    state.estErrorUs = estErrorUs;
    state.leap = leap;
    return state;
}

const os::PriorityGrant kGranted{os::PriorityGrant::Kind::RealTime, 99, false};
// A nice value, even -20, the strongest there is, is worded as a refusal, because it is not
// real-time scheduling.
const os::PriorityGrant kRefused{os::PriorityGrant::Kind::Nice, -20, false};

// Edge 1.5 µs + 0.8 µs of DTR-low call at :01, pre-trigger 1.6 µs + 0.3 µs at :01.950.
const std::vector<EngineEvent> kTwoPulses = {pulse(Kind::EdgePulse, 1, 1'500, 800),
                                             pulse(Kind::PreTriggerPulse, 1, 1'600, 300)};

struct StatusCase {
    const char* name;
    std::vector<EngineEvent> events;
    // Chooses what lateness means. With true it is the entry plus the length of the leading call,
    // 1.5 + 0.8 = 2.3 µs for the first pulse of kTwoPulses; with false it is the entry alone, 1.5
    // µs.
    bool compensated;
    // The moment the last 60 s are counted back from; the run's own totals do not depend on it.
    os::UtcSample now;
    // Without a value the clock lines are left out of the result, and the same goes for the
    // priority below, so a row can test its pulses and port alone.
    std::optional<os::KernelClockState> clock;
    std::optional<os::PriorityGrant> priority;
    // In the order the test collects them: pulses, port, clock, priority.
    std::vector<std::string> expected;
};

class StatusTextTest : public testing::TestWithParam<StatusCase> {};

// The lines a run's figures make, the last minute's from the same events.
TEST_P(StatusTextTest, ShowsTheEngineState) {
    const StatusCase& row = GetParam();
    // The two recorders keep separate accounts, the whole run and the last minute. Both need the
    // same measure and the same events, or the last edge and the worst of 60 s on one line would
    // contradict each other.
    PulseHealth health(row.compensated);
    PulseMinute minute(row.compensated);
    for (const EngineEvent& event : row.events) {
        health.record(event);
        minute.record(event);
    }
    std::vector<std::string> lines{pulsesLine(health.snapshot(), minute.summary(row.now))};
    for (const std::string& line : portLines(health.snapshot()))
        lines.push_back(line);
    if (row.clock) {
        for (const std::string& line : clockLines(*row.clock).inOrder())
            lines.push_back(line);
    }
    if (row.priority)
        lines.push_back(priorityGrantText(*row.priority));
    // The whole list is compared, so an extra line, a missing one or a changed order fails as well
    // as a wrong word.
    EXPECT_EQ(lines, row.expected);
}

// The worst is picked by distance from the target, not by sign: -25 + 5 = -20 µs beats 4 + 1 = 5
// µs and shows as "20.0 µs before". A pulse exactly 60 s old has left the minute: the 14.2 µs one
// at :01 is gone at :61. A failed call adds nothing to the sent count or to the last edge, so
// after a failure the figures are still those of the pulse before it.
INSTANTIATE_TEST_SUITE_P(
    Status, StatusTextTest,
    testing::Values(
        StatusCase{"NoPulsesYet",
                   {tickOnly(1)},
                   true,
                   at(2),
                   clock(false, 20'000, 1'500),
                   kGranted,
                   {"Pulses: none yet", "Clock: synchronized, ±1.5 ms", "real-time priority: granted (SCHED_FIFO 99)"}},
        StatusCase{"NormalWithCompensationShowsCompletion",
                   kTwoPulses,
                   true,
                   at(2),
                   std::nullopt,
                   std::nullopt,
                   {"Pulses: 2 sent, last edge 2.3 µs after, pre 1.9 µs after, worst 60 s 2.3 µs after"}},
        StatusCase{"PulseOfASetWidthShowsTheWidthItHad",
                   {[] {
                       EngineEvent event = pulse(Kind::EdgePulse, 1, 1'500, 800);
                       event.setWidthNs = 20'000'000;
                       // The measured width differs from the one set, so the expected 20.01 ms can
                       // only come from the measurement.
                       event.widthNs = 20'012'345;
                       return event;
                   }()},
                   true,
                   at(2),
                   std::nullopt,
                   std::nullopt,
                   {"Pulses: 1 sent, last edge 2.3 µs after, width 20.01 ms, worst 60 s 2.3 µs after"}},
        StatusCase{"NormalWithoutCompensationShowsEntry",
                   kTwoPulses,
                   false,
                   at(2),
                   std::nullopt,
                   std::nullopt,
                   {"Pulses: 2 sent, last edge 1.5 µs after, pre 1.6 µs after, worst 60 s 1.6 µs after"}},
        StatusCase{"LatePulseIsTheWorstAndMissesAreCounted",
                   {pulse(Kind::EdgePulse, 1, 14'000, 200), portEvent(Kind::PreTriggerMissed, 1),
                    pulse(Kind::EdgePulse, 2, 2'000, 300)},
                   true,
                   at(30),
                   std::nullopt,
                   std::nullopt,
                   {"Pulses: 2 sent, last edge 2.3 µs after, worst 60 s 14.2 µs after, 1 missed"}},
        StatusCase{"LatePulseLeavesAfterSixtySeconds",
                   {pulse(Kind::EdgePulse, 1, 14'000, 200), pulse(Kind::EdgePulse, 2, 2'000, 300)},
                   true,
                   at(61),
                   std::nullopt,
                   std::nullopt,
                   {"Pulses: 2 sent, last edge 2.3 µs after, worst 60 s 2.3 µs after"}},
        StatusCase{"EarlyPulseCountsByItsDistance",
                   {pulse(Kind::EdgePulse, 1, -25'000, 5'000), pulse(Kind::EdgePulse, 2, 4'000, 1'000)},
                   true,
                   at(3),
                   std::nullopt,
                   std::nullopt,
                   {"Pulses: 2 sent, last edge 5.0 µs after, worst 60 s 20.0 µs before"}},
        StatusCase{"FailedCallIsCountedNotSent",
                   {pulse(Kind::EdgePulse, 1, 1'500, 800), pulse(Kind::PreTriggerPulse, 1, 1'600, 300, EPERM)},
                   true,
                   at(2),
                   std::nullopt,
                   kRefused,
                   {"Pulses: 1 sent, last edge 2.3 µs after, worst 60 s 2.3 µs after", "1 failed DTR call (EPERM)",
                    "real-time priority: refused, pulses less exact (nice -20)"}},
        StatusCase{"PortLostWhileReopenFails",
                   {pulse(Kind::EdgePulse, 1, 1'500, 800), pulse(Kind::EdgePulse, 2, 1'500, 800, EIO),
                    portEvent(Kind::PortLost, 2, ENODEV), portEvent(Kind::PortReopenFailed, 3, ENOENT),
                    portEvent(Kind::PortReopenFailed, 4, ENOENT)},
                   true,
                   at(5),
                   std::nullopt,
                   std::nullopt,
                   {"Pulses: 1 sent, last edge 2.3 µs after, worst 60 s 2.3 µs after",
                    "port lost: device removed (ENODEV)", "2 reopen attempts failed (ENOENT)"}},
        StatusCase{"PortBack",
                   {portEvent(Kind::PortLost, 2, EIO), portEvent(Kind::PortReopenFailed, 3, ENOENT),
                    portEvent(Kind::PortBack, 5)},
                   true,
                   at(6),
                   std::nullopt,
                   std::nullopt,
                   {"Pulses: none yet", "port back at 08:30:05"}},
        StatusCase{"UnsynchronizedClock",
                   {},
                   true,
                   at(2),
                   clock(true, 16'000'000, 16'000'000),
                   kGranted,
                   {"Pulses: none yet", "clock not synchronized: pulses follow an unsynchronized clock",
                    "real-time priority: granted (SCHED_FIFO 99)"}},
        StatusCase{"LeapInsertionPending",
                   {},
                   true,
                   at(2),
                   clock(false, 12'000, 0, Leap::InsertArmed),
                   std::nullopt,
                   {"Pulses: none yet", "Clock: synchronized, ±12 ms", "leap second at midnight UTC"}},
        StatusCase{"LeapDeletionPendingWithTheSmallerMaxError",
                   {},
                   true,
                   at(2),
                   clock(false, 750, 5'000, Leap::DeleteArmed),
                   std::nullopt,
                   {"Pulses: none yet", "Clock: synchronized, ±0.8 ms", "leap second at midnight UTC"}},
        StatusCase{"LeapSecondInProgress",
                   {},
                   true,
                   at(2),
                   clock(false, 12'001, 0, Leap::InProgress),
                   std::nullopt,
                   {"Pulses: none yet", "Clock: synchronized, ±13 ms", "leap second now"}}),
    [](const auto& info) { return info.param.name; });

TEST(StatusText, ThePulsesLineWordsEachFigure) {
    // The snapshot is filled by hand, without a recorder, so this test covers the wording alone.
    PulseHealthSnapshot health;
    health.pulsesSent = 123'456;
    // Above the microsecond range the unit changes: 6711600 ns reads "6.7 ms". The sign becomes a
    // word, "after" for positive and "before" for the negative one below.
    health.lastEdgeLatenessNs = 6'711'600;
    health.lastPreTriggerLatenessNs = -6'711'600;
    health.missedPulses = 12'345;
    health.heldPulses = 2;
    MinuteSummary minute;
    minute.worstLatenessNs = 6'711'600;
    EXPECT_EQ(pulsesLine(health, minute),
              "Pulses: 123456 sent, last edge 6.7 ms after, pre 6.7 ms before, "
              "worst 60 s 6.7 ms after, 12345 missed, 2 held");
}

// From the engine's events: a gap of 54 places in one event, 8 not sent while
// the port was lost, a pulse aimed while the estimate was learnt, and a stop
// that cut the last pulse short, whose width is not shown as one measured.
TEST(StatusText, ThePulsesLineCountsEveryPlaceMissedAndSaysTheAimIsLearnt) {
    PulseHealth health(true);
    const os::UtcSample at = FakePlatform::at(12, 0, 1, 0);
    // The locals named at and pulse hide the helpers of the same names in this test, which is why
    // the event comes from test::sentPulse() directly. With an entry of 0 it reads "on time".
    EngineEvent pulse = test::sentPulse(Kind::EdgePulse, at, 0);
    pulse.setWidthNs = 20'000'000;
    pulse.widthNs = 20'000'000;
    pulse.estimateLearning = true;
    health.record(pulse);
    EngineEvent gap = test::engineEvent(Kind::EdgeMissed, at);
    // One event can stand for many places, and the count goes by places: 54 here and 8 below make
    // the 62 in the line.
    gap.places = 54;
    health.record(gap);
    // The error is what marks these places as missed because of the port; the gap above has none
    // and stays out of the bracketed 8.
    EngineEvent lost = test::engineEvent(Kind::PreTriggerMissed, at, EIO);
    lost.places = 8;
    health.record(lost);
    EngineEvent cut = pulse;
    // Far from the 20 ms set, so it would be noticed in the line. The cut pulse still counts as
    // sent, hence 2, but the width shown stays at the earlier 20.00 ms.
    cut.widthNs = 310'000'000;
    cut.widthCut = true;
    health.record(cut);

    // The empty minute has no worst figure, so the "worst 60 s" part is absent.
    EXPECT_EQ(pulsesLine(health.snapshot(), MinuteSummary{}),
              "Pulses: 2 sent, last edge on time, width 20.00 ms, aim still learning the port's delay, "
              "62 missed (8 while the port was lost)");
    // The latest pulse decides whether the aim is still learning: one recorded without the flag
    // makes the words go away, while the missed places stay counted.
    pulse.estimateLearning = false;
    health.record(pulse);
    EXPECT_EQ(aimWords(health.snapshot()), std::nullopt);
    const StatusRow row = statusGrid(health.snapshot(), MinuteSummary{}, std::nullopt, std::nullopt, "COM4").rows[0];
    EXPECT_NE(row.value.find("62 missed (8 while the port was lost)"), std::string::npos) << row.value;
}

TEST(StatusText, ToolTipNamesTheMeasureAndTheLastIoctlTime) {
    PulseHealth compensated(true);
    PulseHealth entry(false);
    // Checked before anything is recorded, as the first pulse replaces this sentence.
    EXPECT_NE(pulseToolTip(compensated.snapshot()).find("No pulse sent yet."), std::string::npos);
    // Pointers, so that the pulse reaches the two recorders themselves and not copies in the list.
    // Both get the same event, which leaves the measure as the only difference between the
    // tooltips.
    for (PulseHealth* health : {&compensated, &entry}) {
        health->record(pulse(Kind::EdgePulse, 1, 1'500, 800));
    }
    const std::string withCompensation = pulseToolTip(compensated.snapshot());
    const std::string withoutCompensation = pulseToolTip(entry.snapshot());
    EXPECT_NE(withCompensation.find("DTR-low call completed"), std::string::npos);
    EXPECT_NE(withoutCompensation.find("DTR-low call was entered"), std::string::npos);
    EXPECT_NE(withCompensation.find("Last pulse: DTR calls took 41.0 µs."), std::string::npos);
    EXPECT_NE(withCompensation.find("USB adapter"), std::string::npos);
}

// With RTS resting deasserted chosen, every text that names the line names RTS,
// and the port row says the shape.
TEST(StatusText, TextsNameTheLineChosen) {
    PulseHealth health(true);
    // The shape is set before the first event. A line resting deasserted starts its pulse by being
    // raised, so the tooltip speaks of an RTS-high call where the other tests have DTR-low.
    health.setShape({std::chrono::milliseconds{100}, os::ModemLines::Rts, pulse::PulseRest::Deasserted});
    health.record(pulse(Kind::EdgePulse, 1, 1'500, 800));
    // This second pulse fails, to get the failed-call line, which has to name the chosen line too.
    EngineEvent failed = pulse(Kind::EdgePulse, 2, 1'500, 800);
    failed.error = EPERM;
    health.record(failed);
    const auto snapshot = health.snapshot();
    const std::string toolTip = pulseToolTip(snapshot);
    EXPECT_NE(toolTip.find("the RTS-high call completed"), std::string::npos) << toolTip;
    EXPECT_NE(toolTip.find("Last pulse: RTS calls took"), std::string::npos) << toolTip;
    // Looks for the other line's name anywhere in the tooltip, so a sentence with DTR written into
    // it is caught.
    EXPECT_EQ(toolTip.find("DTR"), std::string::npos) << toolTip;
    EXPECT_EQ(portLines(snapshot), std::vector<std::string>{"1 failed RTS call (EPERM)"});

    // A new recorder without the failed call, so that the port row describes a port in order.
    PulseHealth clean(true);
    clean.setShape({std::chrono::milliseconds{100}, os::ModemLines::Rts, pulse::PulseRest::Deasserted});
    const StatusRow port = statusGrid(clean.snapshot(), {}, std::nullopt, std::nullopt, "COM4").rows[2];
    EXPECT_EQ(port.toolTip, "COM4\nopen, RTS pulsing; shape: 100 ms on RTS, rest deasserted");
    // An empty port name means a run without a port, yet the text still names the line chosen.
    const StatusRow none = statusGrid(clean.snapshot(), {}, std::nullopt, std::nullopt, "").rows[2];
    EXPECT_EQ(none.toolTip, "No port: no RTS pulses, only the tick and the beep.");
}

// The window's grid says the width the last pulse really had, in its line and its tooltip;
// an instant pulse has no width to show.
TEST(StatusGridTest, ThePulsesRowShowsTheWidthOfAPulseOfASetWidth) {
    for (const bool setWidth : {true, false}) {
        EngineEvent event = pulse(Kind::EdgePulse, 1, 1'500, 800);
        if (setWidth) {
            event.setWidthNs = 20'000'000;
            event.widthNs = 20'012'345;
        }
        PulseHealth health(true);
        health.record(event);
        const StatusRow row = statusGrid(health.snapshot(), {}, std::nullopt, std::nullopt, "COM4").rows[0];
        // Comparing the search result with setWidth tests both ways in one line: the width must be
        // there for a set width and must not be there for an instant pulse.
        EXPECT_EQ(row.value.find("width 20.01 ms") != std::string::npos, setWidth) << row.value;
        EXPECT_EQ(row.toolTip.find("Width of the last pulse: 20.01 ms") != std::string::npos, setWidth) << row.toolTip;
    }
}

}  // namespace
}  // namespace ostrel::timing

namespace ostrel::status {
namespace {

// The grid's On the wire row: what the loopback saw of the last pulse, with the
// pulse's bound against UTC as a figure of its own only when the clock gives one.
struct WireRowCase {
    const char* name;
    // When false, the run gets no echo account at all and the next three fields are not used.
    bool loopback;
    // Empty until a first echo has been seen, which the row words as waiting.
    std::optional<std::int64_t> echoNs;
    // Empty when the clock gives no bound; the value then shows the echo alone and the tooltip
    // says why.
    std::optional<std::int64_t> utcBoundNs;
    // Anything above 0 takes over the value: the row tells of the missing echoes even though an
    // earlier echo time is still known.
    std::uint64_t noEchoInARow;
    // Must match the row's whole text, while inToolTip need only occur somewhere in the tooltip.
    const char* value;
    const char* inToolTip;
};

class WireRowTest : public testing::TestWithParam<WireRowCase> {};

TEST_P(WireRowTest, SaysWhatTheLoopbackSawAndTheBoundAgainstUtc) {
    const WireRowCase& row = GetParam();
    // Everything but the echo keeps its defaults, so differences between the cases come from the
    // loopback alone.
    RunInputs run;
    if (row.loopback) {
        EchoAccount echo;
        echo.on = true;
        echo.input = os::EchoInput::Dcd;
        echo.method = os::EchoMethod::PpsLineDiscipline;
        echo.lastEchoNs = row.echoNs;
        echo.lastUtcBoundNs = row.utcBoundNs;
        echo.noEchoInARow = row.noEchoInARow;
        // An echo time implies echoes already counted; the 3 is the "3 of 5" in the last case,
        // with the 2 not seen making up the total.
        echo.echoed = row.echoNs ? 3 : 0;
        echo.noEcho = row.noEchoInARow;
        run.echo = echo;
    }
    const StatusRow wire = statusGrid(run, "COM4", std::nullopt, std::nullopt).rows[StatusGrid::kWire];
    EXPECT_EQ(wire.label, "On the wire");
    EXPECT_EQ(wire.value, row.value);
    EXPECT_NE(wire.toolTip.find(row.inToolTip), std::string::npos) << wire.toolTip;
    // Built from the same inputs, to show that the echo's words do not turn up in the port row as
    // well.
    const StatusRow port = statusGrid(run, "COM4", std::nullopt, std::nullopt).rows[StatusGrid::kPort];
    EXPECT_EQ(port.value.find("wire"), std::string::npos) << "the echo has a row of its own: " << port.value;
}

// The bound covers the clock and the edge together: 1103200 ns less the edge's 3200 ns leaves the
// 1.1 ms clock error in the tooltip. The sum, 1.1032 ms, is rounded up to ±1.2 ms, so the figure
// shown is not smaller than the real bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, WireRowTest,
    testing::Values(
        WireRowCase{"NoLoopback", false, std::nullopt, std::nullopt, 0, "no loopback", "DTR (pin 4) to DCD (pin 1)"},
        WireRowCase{"WaitingForTheFirstEcho", true, std::nullopt, std::nullopt, 0,
                    "waiting for the first echo (echo on DCD by the kernel)", "an upper bound of the edge's lateness"},
        WireRowCase{"EchoedOnATrustedClock", true, 3'200, 1'103'200, 0,
                    "+3.2 \u00b5s, echo on DCD by the kernel; within \u00b11.2 ms of UTC",
                    "within \u00b11.2 ms of UTC: clock error bound 1.1 ms, edge +3.2 \u00b5s at most"},
        WireRowCase{"EchoedOnAnUntrustedClock", true, 3'200, std::nullopt, 0, "+3.2 \u00b5s, echo on DCD by the kernel",
                    "No bound against UTC: the kernel's clock is not synchronized."},
        WireRowCase{"TwoNotSeen", true, 3'200, 1'103'200, 2,
                    "no echo from the last 2 pulses (echo on DCD by the kernel)", "3 of 5 pulses seen on the wire"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ostrel::status
