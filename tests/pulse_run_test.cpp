// The one pulse run that the window and the headless mode share: the port held
// from Start to Stop and released on every way out, and the kernel's clock state
// read once a second.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "check/FixFacts.h"
#include "run/PulseRun.h"
#include "support/FakePlatform.h"
#include "support/FilesSeen.h"
#include "support/RecordingWriter.h"
#include "support/RunThenParkClock.h"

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

settings::PulseSettings withMessage(const std::string& port) {
    settings::PulseSettings chosen = chosenFor(port);
    chosen.pps = 1;
    chosen.timeMessage.sentences = message::Sentences::ZdaAndRmc;
    chosen.baud = 19200;
    return chosen;
}

struct SpeedCase {
    const char* name;
    os::SpeedResult result;
    const char* sentence;
};

class PulseRunSpeedTest : public PulseRunTest, public testing::WithParamInterface<SpeedCase> {};

// A port that does not take the message's speed is refused at Start in one
// sentence: no engine, no message thread, no handle of its own on the port.
TEST_P(PulseRunSpeedTest, APortThatDoesNotTakeTheSpeedIsRefusedAndNothingStarts) {
    fake.messageWriter.speeds.push_back(GetParam().result);
    PulseRun run(fake.runServices());
    ASSERT_EQ(run.openPort("COM4").failure, Failure::None);

    const std::optional<std::string> refusal = run.start(withMessage("COM4"));

    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, GetParam().sentence);
    EXPECT_FALSE(run.running());
    EXPECT_EQ(fake.messageWriter.trace(), (Trace{"speed 7 19200"}));
    EXPECT_EQ(run.port(), 7) << "held, for the face to release as after any refusal";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PulseRunSpeedTest,
    testing::Values(SpeedCase{"Refused",
                              {EINVAL, 0},
                              "The port /dev/ttyS3 refused 19200 Bd (Invalid argument); choose another speed for the "
                              "time message."},
                    SpeedCase{"ReadBackOther",
                              {0, 9600},
                              "The port /dev/ttyS3 was set to 19200 Bd but reads back 9600 Bd; choose another speed "
                              "for the time message."}),
    [](const auto& info) { return info.param.name; });

// A run with a message sets the speed on the port it holds, gives the message
// thread a handle of its own, and takes it back at Stop, after the pulse thread.
TEST_F(PulseRunTest, AMessageRunsFromStartToStopOnAHandleOfItsOwn) {
    PulseRun run(fake.runServices());
    ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
    ASSERT_FALSE(run.start(withMessage("COM4")));
    ASSERT_TRUE(run.messagePlan());
    EXPECT_EQ(run.messagePlan()->baud, 19200u);
    run.stop();
    const Trace trace = fake.messageWriter.trace();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], "speed 7 19200");
    EXPECT_EQ(trace[1].rfind("share 7 -> ", 0), 0u) << trace[1];
    EXPECT_EQ(fake.messageWriter.openShares(), 0);
    EXPECT_EQ(run.port(), os::INVALID_HANDLE_VALUE);
}

// The message is the run's from its Start: a run that writes none, its port
// not opened, takes other options as without one; a run that writes one keeps
// what it needs.
TEST_F(PulseRunTest, TheMessageIsFixedAtStartAndJudgedOnlyWhereItIsWritten) {
    {
        PulseRun run(fake.runServices());
        ASSERT_EQ(run.openPort("COM9").failure, Failure::Open);
        ASSERT_FALSE(run.start(withMessage("COM9")));
        EXPECT_FALSE(run.messagePlan()) << "no port to write it on";
        settings::PulseSettings changed = withMessage("COM9");
        changed.pps = 0;  // as the window clears the line's options without a port
        changed.tick = 1;
        EXPECT_EQ(run.setOptions(changed), std::nullopt);
        run.stop();
    }
    PulseRun run(fake.runServices());
    ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
    ASSERT_FALSE(run.start(withMessage("COM4")));
    settings::PulseSettings changed = withMessage("COM4");
    changed.pps = 0;
    const std::optional<std::string> refusal = run.setOptions(changed);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->rfind("A time message follows each second's pulse", 0), 0u) << *refusal;
    changed = withMessage("COM4");
    changed.baud = 4800;
    EXPECT_EQ(run.setOptions(changed), "The time message is set at Start: stop the run to change it.");
    run.stop();
}

// A clock for the message thread that runs at the real rate from `startNs`:
// its sleeps take real time, so that a stop can come while a message is due.
class RealRateClock : public os::UtcClock {
public:
    explicit RealRateClock(std::int64_t startNs) : startNs_(startNs) {}
    os::UtcSample now() override {
        const auto elapsed = std::chrono::steady_clock::now() - started_;
        return os::UtcSample::fromNanoseconds(startNs_ + std::chrono::nanoseconds{elapsed}.count());
    }
    void sleepUntil(os::UtcSample wake) override {
        const std::chrono::nanoseconds left{
            std::max<std::int64_t>(0, wake.totalNanoseconds() - now().totalNanoseconds())};
        std::unique_lock lock(mutex_);
        woken_.wait_for(lock, left, [this] { return interrupted_; });
        interrupted_ = false;
    }
    void interruptSleep() override {
        {
            std::lock_guard lock(mutex_);
            interrupted_ = true;
        }
        woken_.notify_all();
    }

private:
    std::int64_t startNs_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable woken_;
    bool interrupted_ = false;
};

// A run of four counted pulses, 12:00:01 to 12:00:04, on a pulsing engine, its
// messages written on a clock that stands at 12:00:04.000 when it starts, so
// that the last pulse's message is due 100 ms after its pulse, in real time.
class CountedMessageRunTest : public PulseRunTest {
protected:
    static constexpr std::uint64_t kCount = 4;

    CountedMessageRunTest() { fake.runningEngineClock = &engineClock; }

    run::RunServices services() {
        run::RunServices services = fake.runServices();
        services.messageClock = &messageClock;
        services.writer = &writer;
        return services;
    }
    // Starts the run and takes its events until its count is reached; then stops it.
    void runToItsEnd(PulseRun& run) {
        ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
        run.onMessages([this](const message::MessageResult& result) { results.push_back(result); });
        ASSERT_FALSE(run.start(withMessage("COM4"), std::nullopt, kCount));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{10};
        while (!lastTarget && std::chrono::steady_clock::now() < deadline) {
            run.takeEvents([this](const timing::EngineEvent& event) {
                if (event.kind == timing::EngineEventKind::ScheduleDone)
                    lastTarget = event.target.totalNanoseconds();
                if (event.kind == timing::EngineEventKind::PortBack)
                    portBack = event.port;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds{1});
        }
        ASSERT_TRUE(lastTarget) << "the count was never reached";
        run.stop();
    }
    // The result of the message that follows the pulse aimed at `targetNs`.
    std::optional<message::MessageResult> resultFor(std::int64_t targetNs) const {
        for (const message::MessageResult& result : results)
            if (result.target.totalNanoseconds() == targetNs)
                return result;
        return std::nullopt;
    }

    test::RunThenParkClock engineClock{test::simNs(12, 0, 0, 500), test::simNs(12, 0, 8, 0)};
    RealRateClock messageClock{test::simNs(12, 0, 4, 0)};
    test::RecordingWriter writer{messageClock};
    std::vector<message::MessageResult> results;
    std::optional<std::int64_t> lastTarget;
    std::optional<os::PortHandle> portBack;
};

// A run that ends by its count still writes its last pulse's message, due
// after the pulse, before its message thread stops.
TEST_F(CountedMessageRunTest, TheLastPulsesMessageIsWrittenBeforeTheRunEnds) {
    PulseRun run(services());
    runToItsEnd(run);

    ASSERT_EQ(*lastTarget, test::simNs(12, 0, 4, 0));
    const std::optional<message::MessageResult> last = resultFor(*lastTarget);
    ASSERT_TRUE(last) << results.size() << " results, none for the last pulse";
    // Written, on time or not: how close to its delay is the benchmark's to say.
    EXPECT_TRUE(last->outcome == message::MessageOutcome::Sent || last->outcome == message::MessageOutcome::Late)
        << static_cast<int>(last->outcome);
    const std::vector<test::RecordingWriter::Write> writes = writer.writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_NE(writes.back().bytes.find(",120004.00,"), std::string::npos) << writes.back().bytes;
    EXPECT_EQ(writer.openShares(), 0);
}

// A port lost and back: the message's speed is set again on a handle of its
// own on the port reopened, and the messages go there from then on.
TEST_F(CountedMessageRunTest, MessagesResumeOnThePortBackAtItsSpeed) {
    fake.engineLine.lowErrors = {EIO};
    fake.engineLine.opens = {{8, 0}};
    fake.openPorts.insert(8);  // opened again by the engine's line, closed by the run's at Stop
    PulseRun run(services());
    runToItsEnd(run);

    ASSERT_EQ(portBack, 8);
    const Trace trace = writer.trace();
    const auto shared = std::find_if(trace.begin(), trace.end(),
                                     [](const std::string& call) { return call.rfind("share 8 -> ", 0) == 0; });
    ASSERT_NE(shared, trace.end()) << "no handle of the message's own on the port back";
    const std::string handle = shared->substr(std::string("share 8 -> ").size());
    EXPECT_NE(std::find(shared, trace.end(), "speed " + handle + " 19200"), trace.end())
        << "the speed is not set on the port back";
    const std::optional<message::MessageResult> last = resultFor(*lastTarget);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->outcome == message::MessageOutcome::Sent || last->outcome == message::MessageOutcome::Late)
        << static_cast<int>(last->outcome);
    const std::vector<test::RecordingWriter::Write> writes = writer.writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(std::to_string(writes.back().port), handle);
    EXPECT_EQ(writer.openShares(), 0);
}

// With a loopback, a pulse's row waits for its echo to be decided. Its time
// message's result, taken meanwhile, waits behind it, so that the log's rows
// stay in time order: a pulse's row, then its message's.
TEST_F(CountedMessageRunTest, AMessagesRowWaitsForItsPulsesRowWhileTheEchoIsDecided) {
    settings::PulseSettings chosen = withMessage("COM4");
    chosen.loopback = pulse::Loopback::Dcd;
    chosen.logPulses = 1;
    PulseRun run(services());
    ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
    ASSERT_FALSE(run.start(chosen, std::nullopt, kCount));
    // Every pulse's event and every message's result queued, then taken at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{10};
    while (engineClock.parkedSleeps() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
    std::this_thread::sleep_for(std::chrono::milliseconds{500});  // the last message is due 100 ms on
    run.takeEvents();
    std::string path;
    run.stop({}, [&path](const os::PulseLog& log) { path = log.currentFilePath(); });

    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::vector<std::string> rows;
    for (std::string row; std::getline(file, row);)
        rows.push_back(row);
    ASSERT_GT(rows.size(), 1U);
    rows.erase(rows.begin());  // the header
    // Each row's time and kind, its first two columns.
    const auto column = [](const std::string& row, int index) {
        std::size_t begin = 0;
        for (int i = 0; i < index; ++i)
            begin = row.find(',', begin) + 1;
        return row.substr(begin, row.find(',', begin) - begin);
    };
    std::vector<std::string> times;
    for (const std::string& row : rows)
        times.push_back(column(row, 0));
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << testing::PrintToString(rows);
    std::set<std::string> pulsesLogged;  // the times of the pulses' rows written so far
    int messages = 0;
    for (const std::string& row : rows) {
        if (column(row, 1) != "message") {
            pulsesLogged.insert(column(row, 0));
            continue;
        }
        ++messages;
        EXPECT_TRUE(pulsesLogged.contains(column(row, 0))) << "before its pulse's row: " << row;
    }
    EXPECT_GT(messages, 0) << testing::PrintToString(rows);
}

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

struct BeginCase {
    const char* name;
    const char* port;  // COM4 opens; COM9 does not
    int dtrError;
    bool goOnWithoutPort;
    StartOutcome::Stop stopped;
    bool lineOptionsOff;
    const char* told;  // the failure's line, told while the port is still held; "" for none
    Trace trace;
};

class PulseRunBeginTest : public PulseRunTest, public testing::WithParamInterface<BeginCase> {};

// Start in one call: a failed port is told while held, then released; the run
// ends there or goes on without it, with 1 PPS and Pre-trig off after a failed open.
TEST_P(PulseRunBeginTest, OpensTheNamedPortAndSaysHowItWent) {
    const BeginCase& row = GetParam();
    fake.dtrError = row.dtrError;
    PulseRun run(fake.runServices());
    settings::PulseSettings chosen = chosenFor(row.port);
    chosen.pps = 1;
    chosen.preTrigger = 1;
    std::vector<std::string> told;
    const StartOutcome outcome =
        run.begin({chosen, std::nullopt, 0, row.goOnWithoutPort}, [&](const PortRefusal& refusal) {
            told.push_back(refusal.line());
            EXPECT_EQ(fake.openPorts.size(), row.dtrError != 0 ? 1U : 0U) << "a port that opened is still held";
        });

    EXPECT_EQ(outcome.stopped, row.stopped);
    EXPECT_EQ(run.running(), outcome.started());
    EXPECT_EQ(outcome.lineOptionsOff, row.lineOptionsOff);
    EXPECT_EQ(told, std::string(row.told).empty() ? std::vector<std::string>{} : std::vector<std::string>{row.told});
    EXPECT_EQ(outcome.port.has_value(), !told.empty());
    if (outcome.port) {
        EXPECT_EQ(outcome.port->line(), told.front());
    }
    run.stop();
    EXPECT_EQ(fake.trace, row.trace);
    EXPECT_TRUE(fake.openPorts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PulseRunBeginTest,
    testing::Values(
        BeginCase{
            "Opens", "COM4", 0, false, StartOutcome::Stop::None, false, "", {"open COM4", "dtr 7 high", "close 7"}},
        BeginCase{"NoneNamed", "", 0, false, StartOutcome::Stop::None, true, "", {}},
        BeginCase{"OpenFailsAndTheRunEnds",
                  "COM9",
                  0,
                  false,
                  StartOutcome::Stop::Port,
                  false,
                  "Unable to open com port: /dev/ttyS8: no such device.",
                  {"open COM9"}},
        BeginCase{"OpenFailsAndTheRunGoesOn",
                  "COM9",
                  0,
                  true,
                  StartOutcome::Stop::None,
                  true,
                  "Unable to open com port: /dev/ttyS8: no such device.",
                  {"open COM9"}},
        BeginCase{"DtrRefusedAndTheRunEnds",
                  "COM4",
                  EIO,
                  false,
                  StartOutcome::Stop::Port,
                  false,
                  "Unable to configure the serial port: /dev/ttyS3: Input/output error.",
                  {"open COM4", "dtr 7 high", "close 7"}},
        BeginCase{"DtrRefusedAndTheRunGoesOnWithItsOptions",
                  "COM4",
                  EIO,
                  true,
                  StartOutcome::Stop::None,
                  false,
                  "Unable to configure the serial port: /dev/ttyS3: Input/output error.",
                  {"open COM4", "dtr 7 high", "close 7"}}),
    [](const testing::TestParamInfo<BeginCase>& info) { return info.param.name; });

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
    chosen.loopback = pulse::Loopback::Dcd;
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

// The cores' latency limit is held from the start of a run with a loopback to its
// stop, and by no run without one.
TEST_F(PulseRunTest, TheLatencyLimitIsHeldWhileALoopbackIsRead) {
    settings::PulseSettings chosen = chosenFor("COM4");
    chosen.loopback = pulse::Loopback::Dcd;
    {
        PulseRun run(fake.runServices());
        ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
        ASSERT_FALSE(run.start(chosen));
        EXPECT_TRUE(fake.latencyLimit.held());
        EXPECT_EQ(run.echo().latencyHold, 0);
        run.stop();
        EXPECT_FALSE(fake.latencyLimit.held());
        ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
        ASSERT_FALSE(run.start(chosenFor("COM4")));
        EXPECT_FALSE(fake.latencyLimit.held());
        EXPECT_FALSE(run.echo().latencyHold);
        run.stop();
        // A run ended by its owner's end, not by Stop, lets it go too.
        ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
        ASSERT_FALSE(run.start(chosen));
    }
    EXPECT_FALSE(fake.latencyLimit.held());
    EXPECT_EQ(fake.latencyLimit.holds, 2);
    EXPECT_EQ(fake.latencyLimit.releases, 2);

    fake.latencyLimit.refusal = EACCES;
    PulseRun run(fake.runServices());
    ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
    ASSERT_FALSE(run.start(chosen));
    EXPECT_EQ(run.echo().latencyHold, EACCES);
    EXPECT_NE(run.statusGrid(test::FakePlatform::at(12, 0, 1, 0), "COM4")
                  .rows[status::StatusGrid::kWire]
                  .toolTip.find("/dev/cpu_dma_latency cannot be held (Permission denied)"),
              std::string::npos);
    run.stop();
}

// A loopback that cannot be read is said, in the run's words and its light, and the
// pulses go on.
TEST_F(PulseRunTest, ALoopbackThatCannotBeReadIsSaid) {
    fake.lineEchoes.openError = EACCES;
    settings::PulseSettings chosen = chosenFor("COM4");
    chosen.loopback = pulse::Loopback::Dsr;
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
    EXPECT_EQ(run.statusGrid(test::FakePlatform::at(12, 0, 1, 0), "COM4").rows[status::StatusGrid::kWire].value, words);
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

// The kernel's refusal of GPS time advises a command fitted to the machine, as the
// setup check's fix lines are: root is not told to use sudo.
TEST_F(PulseRunTest, TheTimeScalesRefusalAdvisesACommandFittedToTheMachine) {
    settings::PulseSettings chosen = chosenFor("");
    chosen.tick = 1;
    chosen.schedule.scale = pulse::TimeScale::Gps;
    check::FixFacts root;
    root.root = true;
    PulseRun run(fake.runServices());
    const std::optional<std::string> asGiven = run.admit(chosen);
    ASSERT_TRUE(asGiven.has_value());
    EXPECT_NE(asGiven->find("sudo apt-get install chrony"), std::string::npos) << *asGiven;

    run.setFixFitter([&root](const std::string& refusal) { return check::fittedFix(refusal, root); });
    const std::optional<std::string> refusal = run.start(chosen);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_NE(refusal->find("(apt-get install chrony;"), std::string::npos) << *refusal;
    EXPECT_EQ(refusal->find("sudo"), std::string::npos) << *refusal;
    EXPECT_FALSE(run.running());
}

// An armed run is a state of its own until its first pulse leaves: the first
// pulse's own time (the grid's first place from the start on, the offset added)
// in the light, the Pulses row and the metrics; then it is a running run.
struct ArmedCase {
    const char* name;
    std::chrono::milliseconds period;
    std::chrono::microseconds offset;
    os::UtcSample startAt;
    const char* armedWords;  // at 18:12:14.300
    os::UtcSample firstPulse;
};

class ArmedRunTest : public PulseRunTest, public testing::WithParamInterface<ArmedCase> {};

TEST_P(ArmedRunTest, SaysArmedWithTheFirstPulsesTimeUntilItLeaves) {
    const ArmedCase& armed = GetParam();
    const os::UtcSample now = test::FakePlatform::at(18, 12, 14, 300);
    settings::PulseSettings chosen = chosenFor("");
    chosen.tick = 1;
    chosen.schedule.period = armed.period;
    chosen.schedule.offset = armed.offset;
    fake.scriptClock({now});
    PulseRun run(fake.runServices());
    ASSERT_FALSE(run.start(chosen, armed.startAt));

    EXPECT_EQ(run.firstPulse(now), armed.firstPulse);
    const status::PulseLight light = run.light(now);
    EXPECT_EQ(light.colour, status::LightColour::Blue);
    EXPECT_EQ(status::lightSummary(light), std::string("Armed: ") + armed.armedWords);
    EXPECT_EQ(run.statusGrid(now, "").rows[0].value.rfind(std::string("armed: ") + armed.armedWords + "; ", 0), 0u)
        << run.statusGrid(now, "").rows[0].value;
    EXPECT_TRUE(run.figures(now).armed);

    const os::UtcSample left = armed.firstPulse;
    EXPECT_EQ(run.firstPulse(left), std::nullopt);
    EXPECT_NE(run.light(left).colour, status::LightColour::Blue);
    EXPECT_FALSE(run.figures(left).armed);
    run.stop();
    EXPECT_FALSE(run.figures(now).armed) << "a stopped run waits for nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Schedules, ArmedRunTest,
    testing::Values(ArmedCase{"AMinuteFromASecondInsideIt",
                              std::chrono::minutes{1},
                              {},
                              test::FakePlatform::at(18, 12, 18, 0),
                              "first pulse at 18:13:00 UTC, in 46 s",
                              test::FakePlatform::at(18, 13, 0, 0)},
                    ArmedCase{"EachSecondAtTheStartItself",
                              std::chrono::seconds{1},
                              {},
                              test::FakePlatform::at(18, 12, 18, 0),
                              "first pulse at 18:12:18 UTC, in 4 s",
                              test::FakePlatform::at(18, 12, 18, 0)},
                    ArmedCase{"TwoSecondsLeavingEarly", std::chrono::seconds{2}, std::chrono::microseconds{-1'500},
                              test::FakePlatform::at(18, 12, 19, 0), "first pulse at 18:12:19 UTC, in 6 s",
                              os::UtcSample{test::FakePlatform::at(18, 12, 20, 0).seconds - 1, 998'500'000}}),
    [](const testing::TestParamInfo<ArmedCase>& info) { return info.param.name; });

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
    for (const std::string& reason : light.reasons)
        EXPECT_EQ(reason.find("pulses follow"), std::string::npos) << reason;
    EXPECT_EQ(
        run.statusGrid(now, "").rows[0].value.rfind("holding: clock not synchronized; every 100 ms, \u22121.5 ms; ", 0),
        0u)
        << run.statusGrid(now, "").rows[0].value;
    run.stop();
}

// A run that ends by its count says so at the face's next refresh, in the
// window's words, and judges nothing more: the face stops it.
TEST_F(PulseRunTest, ARunEndedByItsCountSaysSoAtTheNextRefresh) {
    test::RunThenParkClock engineClock{test::simNs(12, 0, 0, 500), test::simNs(12, 0, 8, 0)};
    fake.runningEngineClock = &engineClock;
    fake.scriptClock(std::vector<os::UtcSample>(20'000, test::FakePlatform::at(12, 0, 1, 0)));
    PulseRun run(fake.runServices());
    ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
    settings::PulseSettings chosen = chosenFor("COM4");
    chosen.pps = 1;
    ASSERT_FALSE(run.start(chosen, std::nullopt, 2));
    std::optional<RunEnd> done;
    std::uint64_t edges = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{10};
    while (!done && std::chrono::steady_clock::now() < deadline) {
        const RunGlance glance = run.refresh([&edges](const timing::EngineEvent& event) {
            edges += event.kind == timing::EngineEventKind::EdgePulse ? 1 : 0;
        });
        done = glance.done;
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
    ASSERT_TRUE(done) << "the count was never reached";
    EXPECT_EQ(done->words(), "ended after 2 pulses");
    EXPECT_EQ(RunEnd{1}.words(), "ended after 1 pulse");
    EXPECT_EQ(edges, 2u);
    run.stop();
}

// A counted run's end, as stop() found it: its places are the schedule's, each
// owed a pulse on the line, and the ones that got none are counted by why. The
// engine fakes lose the port or fail a call at the pulse's own call, or hold
// while the kernel does not trust its clock.
struct CountedEndCase {
    const char* name;
    std::deque<int> lowErrors;  // the pulses' leading calls' errors in order; then 0
    bool holds = false;         // unsynchronized, with the hold on
    bool pps = true;
    bool allSent;
    const char* words;
    const char* shortfall;
};

class CountedEndTest : public PulseRunTest, public testing::WithParamInterface<CountedEndCase> {};

TEST_P(CountedEndTest, TellsHowManyPlacesGotTheirPulseAndWhyNotTheOthers) {
    const CountedEndCase& row = GetParam();
    test::RunThenParkClock engineClock{test::simNs(12, 0, 0, 500), test::simNs(12, 0, 8, 0)};
    fake.runningEngineClock = &engineClock;
    fake.engineLine.lowErrors = row.lowErrors;  // a lost port is not opened again: no opens scripted
    fake.kernelClock.synchronized = !row.holds;
    fake.scriptClock(std::vector<os::UtcSample>(20'000, test::FakePlatform::at(12, 0, 1, 0)));
    PulseRun run(fake.runServices());
    ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
    settings::PulseSettings chosen = chosenFor("COM4");
    chosen.pps = row.pps ? 1 : 0;
    chosen.tick = row.pps ? 0 : 1;
    chosen.holdUnsynchronized = row.holds ? 1 : 0;
    ASSERT_FALSE(run.start(chosen, std::nullopt, 3));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{10};
    while (!run.refresh().done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
    ASSERT_FALSE(run.countedEnd()) << "told before the run stopped";
    run.stop();

    ASSERT_TRUE(run.countedEnd()) << "the count was never reached";
    const RunEnd& end = *run.countedEnd();
    EXPECT_EQ(end.places, 3u);
    EXPECT_EQ(end.allSent(), row.allSent);
    EXPECT_EQ(end.words(), row.words);
    EXPECT_EQ(end.shortfall(), row.shortfall);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountedEndTest,
    testing::Values(CountedEndCase{"AllSent", {}, false, true, true, "ended after 3 pulses", ""},
                    CountedEndCase{"PortLostAtTheSecond",
                                   {0, ENODEV},
                                   false,
                                   true,
                                   false,
                                   "ended after 3 places, 1 pulse sent (2 not sent: port lost)",
                                   "1 of 3 pulses sent (2 not sent: port lost)"},
                    CountedEndCase{"PortLostAtTheFirst",
                                   {EIO},
                                   false,
                                   true,
                                   false,
                                   "ended after 3 places, no pulse sent (3 not sent: port lost)",
                                   "0 of 3 pulses sent (3 not sent: port lost)"},
                    CountedEndCase{"Held",
                                   {},
                                   true,
                                   true,
                                   false,
                                   "ended after 3 places, no pulse sent (3 not sent: held)",
                                   "0 of 3 pulses sent (3 not sent: held)"},
                    CountedEndCase{"ACallFailedWithThePortThere",
                                   {0, EINVAL},
                                   false,
                                   true,
                                   false,
                                   "ended after 3 places, 2 pulses sent (1 not sent: line call failed)",
                                   "2 of 3 pulses sent (1 not sent: line call failed)"},
                    // The places of a run of sounds alone owe no pulse on the line.
                    CountedEndCase{"TickOnly", {}, false, false, true, "ended after 3 pulses", ""}),
    [](const testing::TestParamInfo<CountedEndCase>& info) { return std::string(info.param.name); });

// The tally itself: the places are the count's, whatever the events add up to,
// and the places the engine told nothing of (no port driven) are said as such.
TEST(CountedPlaces, KeepsToTheCountAndNamesEachReason) {
    using Kind = timing::EngineEventKind;
    const auto event = [](Kind kind, int error = 0, std::uint64_t places = 1) {
        timing::EngineEvent made;
        made.kind = kind;
        made.lineSent = kind == Kind::EdgePulse;
        made.error = error;
        made.places = places;
        return made;
    };
    CountedPlaces mixed;
    for (const timing::EngineEvent& each :
         {event(Kind::EdgePulse), event(Kind::EdgeHeld), event(Kind::EdgeMissed, 0, 2), event(Kind::PreTriggerPulse),
          event(Kind::EdgePulse, ENXIO), event(Kind::EdgeMissed, ENXIO, 3)})
        mixed.record(each);
    EXPECT_EQ(mixed.end(8, true, UnsentReason::PpsOff).shortfall(),
              "1 of 8 pulses sent (7 not sent: 4 port lost, 1 held, 2 missed)");
    // A machine that stood still past the count's end: no more places than the count.
    CountedPlaces suspended;
    suspended.record(event(Kind::EdgePulse));
    suspended.record(event(Kind::EdgeMissed, 0, 500));
    const RunEnd capped = suspended.end(5, true, UnsentReason::PpsOff);
    EXPECT_EQ(capped.words(), "ended after 5 places, 1 pulse sent (4 not sent: missed)");
    EXPECT_FALSE(capped.allSent());
    // A port named but never driven: the engine reports no place at all.
    EXPECT_EQ(CountedPlaces{}.end(1, true, UnsentReason::NoPort).shortfall(),
              "0 of 1 pulse sent (1 not sent: no port)");
    EXPECT_EQ(CountedPlaces{}.end(4, false, UnsentReason::NoPort).words(), "ended after 4 pulses");
    EXPECT_TRUE(CountedPlaces{}.end(4, false, UnsentReason::NoPort).allSent());
}

// The run writes its metrics file at Start and at Stop, marked running and then
// stopped; a file that cannot be written is a warning, new once while it lasts.
TEST_F(PulseRunTest, TheRunWritesItsMetricsFileAndAFailureIsANoticeNewOnce) {
    test::FilesSeen files;
    fake.scriptClock(std::vector<os::UtcSample>(20, test::FakePlatform::at(12, 0, 1, 0)));
    PulseRun run(fake.runServices());
    run.setMetrics(MetricsPublisher(files, "/run/m.prom", "1.5.0.0"));
    ASSERT_EQ(run.openPort("COM4").failure, Failure::None);
    ASSERT_FALSE(run.start(chosenFor("COM4")));
    ASSERT_EQ(files.published.size(), 1u);
    EXPECT_EQ(files.published[0].rfind("/run/m.prom: ostrel_running{port=\"COM4\"} 1\n", 0), 0u);
    EXPECT_TRUE(run.refresh().notices.empty());

    files.error = EACCES;
    run.stop();
    const std::vector<RunNotice> closing = run.closingNotices();
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0], (RunNotice{NoticeTopic::Metrics, NoticeSeverity::Warning,
                                     "metrics file /run/m.prom not written: Permission denied", true}));
    run.stop();
    EXPECT_TRUE(run.closingNotices().empty()) << "a stop of no run says nothing again";

    ASSERT_FALSE(run.start(chosenFor("")));
    const auto metricsNotices = [](const RunGlance& glance) {
        std::vector<RunNotice> found;
        std::copy_if(glance.notices.begin(), glance.notices.end(), std::back_inserter(found),
                     [](const RunNotice& notice) { return notice.topic == NoticeTopic::Metrics; });
        return found;
    };
    const std::vector<RunNotice> first = metricsNotices(run.refresh());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].fresh);
    const std::vector<RunNotice> second = metricsNotices(run.refresh());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_FALSE(second[0].fresh) << "a failure that lasts is said once";
    files.error = 0;
    run.stop();
    EXPECT_TRUE(run.closingNotices().empty());
    EXPECT_EQ(files.published.back().rfind("/run/m.prom: ostrel_running{port=\"\"} 0\n", 0), 0u);
}

// The notices' latch over a run's refreshes: a notice is new when its topic had
// none, or other words, at the last refresh; one said by the face already is not.
TEST(NoticeLatch, MarksANoticeNewOnceWhileItLasts) {
    const RunNotice log{NoticeTopic::PulseLog, NoticeSeverity::Warning, "pulse log stopped: disk full"};
    const RunNotice otherLog{NoticeTopic::PulseLog, NoticeSeverity::Warning, "pulse log stopped: EFBIG"};
    const RunNotice sound{NoticeTopic::NoSound, NoticeSeverity::Warning, "no sound: gone"};
    struct Step {
        const char* name;
        std::vector<RunNotice> current;
        std::vector<bool> fresh;
        void (*before)(NoticeLatch&, const RunNotice&);
    };
    const Step steps[] = {
        {"NewWhenFirstShown", {log}, {true}, nullptr},
        {"NotNewWhileItLasts", {log}, {false}, nullptr},
        {"NewInOtherWords", {otherLog}, {true}, nullptr},
        {"AnotherTopicBeside", {otherLog, sound}, {false, true}, nullptr},
        {"GoneThenBack", {}, {}, nullptr},
        {"BackIsNew", {otherLog}, {true}, nullptr},
        {"ForgottenIsNewAgain",
         {otherLog},
         {true},
         [](NoticeLatch& latch, const RunNotice&) { latch.forget(NoticeTopic::PulseLog); }},
        {"SaidByTheFaceIsNotNew",
         {otherLog, sound},
         {false, false},
         [](NoticeLatch& latch, const RunNotice& said) { latch.said(said.topic, said.text); }},
    };
    NoticeLatch latch;
    for (const Step& step : steps) {
        if (step.before != nullptr)
            step.before(latch, sound);
        const std::vector<RunNotice> marked = latch.mark(step.current);
        std::vector<bool> fresh;
        for (const RunNotice& notice : marked)
            fresh.push_back(notice.fresh);
        EXPECT_EQ(fresh, step.fresh) << step.name;
    }
}

}  // namespace
}  // namespace ostrel::run
