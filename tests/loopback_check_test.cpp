// The setup check's loopback: the pulses it sends on the port's line and reads
// back through the scripted readers, what it says of them, and the lines left at
// their rest level.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "check/LoopbackCheck.h"
#include "support/EngineFakes.h"
#include "support/FakeCpuLatencyLimit.h"
#include "support/FakeLineEchoes.h"
#include "support/FixedClock.h"

namespace ostrel {
namespace {

using check::Verdict;
using os::EchoMethod;
using os::ModemLines;
using pulse::Loopback;
using pulse::PulseRest;

constexpr std::int64_t kNowNs = 1'800'000'000'000'000'000;
constexpr std::int64_t kEchoAfterNs = 1'300'000;  // 1.3 ms after each call

class LoopbackCheckTest : public testing::Test {
protected:
    test::FixedClock clock{kNowNs};
    std::vector<std::string> trace;
    test::RecordingLine line{clock, trace};
    test::FakeLineEchoes echoes;
    test::FakeCpuLatencyLimit latencyLimit;

    // The port check's facts of a port that took Start's steps.
    static check::PortFacts openingPort() {
        check::PortFacts port;
        port.portName = "ttyS1";
        port.devicePath = "/dev/ttyS1";
        port.node.kind = os::PortNode::Kind::CharacterDevice;
        return port;
    }
    check::LoopbackFacts tryIt(Loopback loopback, ModemLines lines = ModemLines::Dtr,
                               PulseRest rest = PulseRest::Asserted, const check::PortFacts& port = openingPort()) {
        line.opens.push_back({7, 0});
        return check::tryLoopback({loopback, {std::chrono::milliseconds{0}, lines, rest}}, port,
                                  {line, echoes, clock, latencyLimit});
    }
    // `count` echoes, one edge each, as the kernel would count them.
    void echoBack(int count) {
        for (int edge = 1; edge <= count; ++edge)
            echoes.pushEcho(kNowNs + kEchoAfterNs, static_cast<std::uint64_t>(edge), edge % 2 == 0);
    }
};

struct VerdictCase {
    const char* name;
    Loopback loopback;
    ModemLines lines;
    EchoMethod method;  // DCD's; the others are always read by the wait
    const char* fallbackReason;
    int edgesBack;
    Verdict verdict;
    const char* found;  // the whole found text, or its start where the latency hold's words follow
    const char* fix;
};

class LoopbackVerdict : public LoopbackCheckTest, public testing::WithParamInterface<VerdictCase> {};

TEST_P(LoopbackVerdict, SaysWhatCameBackAndWhatToWire) {
    const VerdictCase& given = GetParam();
    echoes.method = given.method;
    echoes.fallbackReason = given.fallbackReason;
    echoBack(given.edgesBack);
    const std::optional<check::CheckLine> line = check::loopbackCheck(tryIt(given.loopback, given.lines));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->check, "loopback");
    EXPECT_EQ(line->verdict, given.verdict);
    EXPECT_TRUE(line->found.starts_with(given.found)) << line->found;
    EXPECT_EQ(line->fix, given.fix);
    // Nothing said of an echo that did not come.
    if (given.edgesBack == 0) {
        EXPECT_EQ(line->found.find("came back"), std::string::npos) << line->found;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopbackVerdict,
    testing::Values(
        VerdictCase{"EveryPulseOnDcdByTheKernel", Loopback::Dcd, ModemLines::Dtr, EchoMethod::PpsLineDiscipline, "", 6,
                    Verdict::Ok,
                    "echo on DCD by the kernel: 3 of 3 pulses of DTR (20 ms) came back, 1.3 ms after the call "
                    "(largest 1.3 ms); a run with the loopback holds the cores' wake-up latency at 0",
                    ""},
        VerdictCase{"DcdFallenBackSaysWhy", Loopback::Dcd, ModemLines::Dtr, EchoMethod::ModemWait,
                    "/dev/pps0 cannot be opened: Permission denied; DCD is timed at the wake-up instead, more coarsely",
                    6, Verdict::Ok,
                    "echo on DCD by the modem-line wait at the wake-up, coarser (/dev/pps0 cannot be opened: "
                    "Permission denied; DCD is timed at the wake-up instead, more coarsely): 3 of 3 pulses",
                    ""},
        VerdictCase{"DsrByTheWait", Loopback::Dsr, ModemLines::Dtr, EchoMethod::PpsLineDiscipline, "", 6, Verdict::Ok,
                    "echo on DSR by the modem-line wait at the wake-up, coarser: 3 of 3 pulses of DTR", ""},
        VerdictCase{"SomeLostIsAWarning", Loopback::Dcd, ModemLines::Dtr, EchoMethod::PpsLineDiscipline, "", 2,
                    Verdict::Warn, "echo on DCD by the kernel: 1 of 3 pulses of DTR (20 ms) came back",
                    "look at the jumper DTR (pin 4) to DCD (pin 1): a loose contact loses edges"},
        VerdictCase{"NoneOnDcdSaysTheJumper", Loopback::Dcd, ModemLines::Dtr, EchoMethod::PpsLineDiscipline, "", 0,
                    Verdict::Warn,
                    "no echo on DCD by the kernel from 3 pulses of DTR (20 ms): the input did not change",
                    "wire DTR (pin 4) to DCD (pin 1) on the port's DB-9 connector, or set --loopback to the input "
                    "that is wired"},
        VerdictCase{"NoneOnCtsFromRts", Loopback::Cts, ModemLines::Rts, EchoMethod::PpsLineDiscipline, "", 0,
                    Verdict::Warn, "no echo on CTS by the modem-line wait at the wake-up, coarser from 3 pulses of RTS",
                    "wire RTS (pin 7) to CTS (pin 8) on the port's DB-9 connector, or set --loopback to the input "
                    "that is wired"},
        VerdictCase{"NoneOnRiFromBothLines", Loopback::Ri, ModemLines::DtrAndRts, EchoMethod::PpsLineDiscipline, "", 0,
                    Verdict::Warn, "no echo on RI",
                    "wire RTS (pin 7) to RI (pin 9) on the port's DB-9 connector, or set --loopback to the input "
                    "that is wired"}),
    [](const auto& info) { return std::string(info.param.name); });

// A pair the run's door refuses is refused in its words, and nothing is pulsed.
TEST_F(LoopbackCheckTest, APairTheDoorRefusesFailsInItsWordsUntried) {
    const check::LoopbackFacts facts = tryIt(Loopback::Cts, ModemLines::Dtr);
    const std::optional<check::CheckLine> line = check::loopbackCheck(facts);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->verdict, Verdict::Fail);
    EXPECT_EQ(line->found, *pulse::loopbackProblem(Loopback::Cts, ModemLines::Dtr, true));
    EXPECT_TRUE(trace.empty());

    check::PortFacts none;
    const std::optional<check::CheckLine> noPort =
        check::loopbackCheck(tryIt(Loopback::Dcd, ModemLines::Dtr, PulseRest::Asserted, none));
    ASSERT_TRUE(noPort);
    EXPECT_EQ(noPort->verdict, Verdict::Fail);
    EXPECT_EQ(noPort->found, "A loopback on DCD needs a port to pulse and read back.");
    EXPECT_EQ(noPort->fix, "name the port with --port or in the window, or: --loopback none");
}

// Without a loopback there is no line, and the port is not opened again.
TEST_F(LoopbackCheckTest, WithoutALoopbackNothingIsTriedOrSaid) {
    EXPECT_FALSE(check::loopbackCheck(tryIt(Loopback::None)));
    EXPECT_TRUE(trace.empty());
}

// The pulses leave the rest level and come back to it, the last call puts the line
// at rest, and the reader is closed before the port: it gives the port back its
// line discipline.
TEST_F(LoopbackCheckTest, ThePulsesEndAtTheRestLevelAndTheReaderClosesFirst) {
    echoes.trace = &trace;
    echoBack(6);
    tryIt(Loopback::Cts, ModemLines::Rts, PulseRest::Deasserted);
    std::vector<std::string> calls;
    for (const std::string& entry : trace)
        calls.push_back(entry.starts_with("echo") ? entry
                                                  : entry.substr(entry.find(' ') + 1));  // the line's without its time
    EXPECT_EQ(calls, (std::vector<std::string>{"open ttyS1 -> 7", "low RTS 7", "echo open 7 /dev/ttyS1 input 2",
                                               "high RTS 7", "low RTS 7", "high RTS 7", "low RTS 7", "high RTS 7",
                                               "low RTS 7", "echo reader closed", "close 7"}));
}

// An echo timed before its pulse's call (an edge from before it) is not its echo.
TEST_F(LoopbackCheckTest, AnEchoFromBeforeTheCallIsNotThePulses) {
    echoes.pushEcho(kNowNs - 1, 1, false);
    const check::LoopbackFacts facts = tryIt(Loopback::Dcd);
    EXPECT_EQ(facts.pulsesSent, 3);
    EXPECT_EQ(facts.pulsesEchoed, 0);
}

// The latency hold is tried and let go at once; a refusal is said with its reason.
TEST_F(LoopbackCheckTest, TheLatencyHoldIsTriedAndSaid) {
    latencyLimit.refusal = EACCES;
    echoBack(6);
    const std::optional<check::CheckLine> line = check::loopbackCheck(tryIt(Loopback::Dcd));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->verdict, Verdict::Ok);
    EXPECT_NE(line->found.find("; /dev/cpu_dma_latency cannot be held by this user (Permission denied)"),
              std::string::npos)
        << line->found;
    latencyLimit.refusal = 0;
    echoBack(6);
    tryIt(Loopback::Dcd);
    EXPECT_EQ(latencyLimit.holds, 1);
    EXPECT_FALSE(latencyLimit.held());
}

// A reader that cannot be made is said with its errno; nothing is said of echoes.
TEST_F(LoopbackCheckTest, AReaderThatCannotBeMadeIsSaid) {
    echoes.openError = ENOTTY;
    const std::optional<check::CheckLine> line = check::loopbackCheck(tryIt(Loopback::Dsr));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->verdict, Verdict::Warn);
    EXPECT_EQ(line->found, "the loopback on DSR cannot be read: Inappropriate ioctl for device");
}

}  // namespace
}  // namespace ostrel
