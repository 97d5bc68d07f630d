// Pulses the port's line through its loopback and says what came back.
#include "check/LoopbackCheck.h"

#include <algorithm>
#include <chrono>

#include "text/DurationText.h"
#include "text/ErrorName.h"

namespace ostrel::check {
namespace {

// Sends a few pulses on the port's line, reads them back on the jumpered input and reports how
// long after the call each echo came. One function decides whether the trial may be made, opens
// the port, runs the pulses and closes it again, collecting everything in a facts structure. A
// second function only reads those facts and words the report line. Errors are carried as numbers,
// where 0 means none and -1 stands for a failure that came without an error number.
constexpr const char* kLatencyDevice = "/dev/cpu_dma_latency";

// Decides, when both lines pulse together, which one the jumper text names: DTR for DCD and DSR,
// RTS for CTS and RI.
bool dtrDrives(os::EchoInput input) { return input == os::EchoInput::Dcd || input == os::EchoInput::Dsr; }

// The lines are asserted when the rest level is asserted and rest is wanted, or when neither is
// so. With a deasserted rest level, toRest false therefore asserts them, which is the pulse's
// leading edge. Returns the call's error, 0 for success.
int moveLines(os::SerialLine& line, os::PortHandle port, const pulse::PulseShape& shape, bool toRest) {
    const bool assert = (shape.rest == pulse::PulseRest::Asserted) == toRest;
    return assert ? line.assertLines(port, shape.lines) : line.deassertLines(port, shape.lines);
}

// The first echo within `wait` of an edge made at `calledNs` or later: an echo timed
// before it belongs to an edge before it (a bounce, or the last pulse's).
std::optional<os::LineEcho> echoAfter(os::EchoReader& reader, std::int64_t calledNs, std::chrono::nanoseconds wait,
                                      int& error) {
    // Fixed once, so that echoes skipped as too early do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::max(std::chrono::nanoseconds::zero(),
                                   std::chrono::nanoseconds{deadline - std::chrono::steady_clock::now()});
        const os::EchoWait got = reader.next(left);
        // A failure without an error number becomes -1, because callers take 0 to mean that
        // reading went well.
        if (got.outcome == os::EchoWait::Outcome::Failed)
            error = got.error != 0 ? got.error : -1;
        if (got.outcome != os::EchoWait::Outcome::Echo)
            return std::nullopt;
        if (got.echo.utcNs >= calledNs)
            return got.echo;
        // Ends the loop after one last look with no time left, even if older echoes keep arriving.
        if (left == std::chrono::nanoseconds::zero())
            return std::nullopt;
    }
}

// The method must be set. The check calls this only after it has returned for facts without one.
std::string methodWords(const LoopbackFacts& facts) {
    std::string words = pulse::echoMethodWords(*facts.method);
    if (!facts.fallbackReason.empty())
        words += " (" + facts.fallbackReason + ")";
    return words;
}

std::string latencyHoldWords(int error) {
    if (error == 0)
        return std::string("; a run with the loopback holds the cores' wake-up latency at 0 (") + kLatencyDevice +
               "), so that no deep idle state's exit is in the echo";
    return std::string("; ") + kLatencyDevice + " cannot be held by this user (" + text::errnoText(error) +
           "): a deep idle state's exit, hundreds of µs on some machines, may be in each echo";
}

// Needs at least one offset. Takes the lower middle for an even count: of 100, 120, 300 and 900
// µs, index (4 - 1) / 2 = 1 gives 120 µs, with 900 µs as the largest.
std::string offsetWords(std::vector<std::int64_t> offsets) {
    std::sort(offsets.begin(), offsets.end());
    const std::int64_t middle = offsets[(offsets.size() - 1) / 2];
    return text::durationText(std::chrono::nanoseconds{middle}) + " after the call (largest " +
           text::durationText(std::chrono::nanoseconds{offsets.back()}) + ")";
}

// The pulses sent and read back on the open `port`, into `facts`.
void pulseThroughLoopback(const LoopbackSources& sources, os::PortHandle port, const std::string& devicePath,
                          LoopbackFacts& facts) {
    os::SerialLine& line = sources.line;
    const pulse::PulseShape& shape = facts.asked.shape;
    // As the run starts: the lines at their rest level before the reader looks.
    if (const int error = moveLines(line, port, shape, true); error != 0) {
        facts.lineError = error;
        return;
    }
    // The input can be dereferenced because the caller has already returned when the asked
    // loopback names none.
    os::EchoOpening opening = sources.echoes.open(port, devicePath, *pulse::echoInputOf(facts.asked.loopback));
    facts.fallbackReason = opening.fallbackReason;
    if (!opening.reader) {
        facts.readerError = opening.error != 0 ? opening.error : -1;
        return;
    }
    os::EchoReader& reader = *opening.reader;
    facts.input = reader.input();
    // Also the sign that a reader was opened: the check treats facts without a method as a
    // loopback that was never read.
    facts.method = reader.method();
    for (int pulse = 0; pulse < kLoopbackPulses; ++pulse) {
        int readError = 0;
        // Read just before the call, so the offset includes the time the call itself takes.
        const std::int64_t leadingNs = sources.clock.now().totalNanoseconds();
        if (const int error = moveLines(line, port, shape, false); error != 0) {
            facts.lineError = error;
            break;
        }
        // Counts only pulses whose leading edge was made; a failed call has already left the loop.
        ++facts.pulsesSent;
        std::optional<std::int64_t> offset;
        // Waits no longer than the pulse is wide, since the trailing edge is due then.
        if (const std::optional<os::LineEcho> echo = echoAfter(reader, leadingNs, kLoopbackPulseWidth, readError))
            offset = echo->utcNs - leadingNs;
        // Sleeps to a time counted from the leading edge, so an early echo does not shorten the
        // pulse.
        sources.clock.sleepUntil(
            os::UtcSample::fromNanoseconds(leadingNs + std::chrono::nanoseconds{kLoopbackPulseWidth}.count()));
        const std::int64_t trailingNs = sources.clock.now().totalNanoseconds();
        const int restError = moveLines(line, port, shape, true);
        // RI counts only its falling edges: a pulse may come back on its trailing edge alone.
        if (restError == 0 && readError == 0) {
            // The trailing edge's echo is awaited even when the leading one was seen, but its
            // offset is used only when the leading edge gave none.
            const std::optional<os::LineEcho> back = echoAfter(reader, trailingNs, kLoopbackEchoWait, readError);
            if (back && !offset)
                offset = back->utcNs - trailingNs;
        }
        // The count and the list grow together, so a nonzero count means there are offsets to
        // summarize. This comes before the error tests, so a pulse that echoed and then failed
        // still counts.
        if (offset) {
            ++facts.pulsesEchoed;
            facts.offsetsNs.push_back(*offset);
        }
        // A failed return to rest is recorded ahead of a reader error from the same pulse.
        if (restError != 0) {
            facts.lineError = restError;
            break;
        }
        if (readError != 0) {
            facts.readerError = readError;
            break;
        }
    }
    // The lines back at rest, whatever stopped the pulses; the reader closes here,
    // giving the port back its line discipline before the port closes.
    if (facts.pulsesSent > 0)
        moveLines(line, port, shape, true);
}

}  // namespace

// Each reason not to try returns before the port is opened, so a refusal moves no line. The facts
// then say why, and the port is opened and closed only within this call.
LoopbackFacts tryLoopback(const LoopbackAsked& asked, const PortFacts& port, const LoopbackSources& sources) {
    LoopbackFacts facts;
    facts.asked = asked;
    facts.portNamed = !port.portName.empty();
    if (!pulse::echoInputOf(asked.loopback))
        return facts;
    if (std::optional<std::string> refusal =
            pulse::loopbackProblem(asked.loopback, asked.shape.lines, facts.portNamed)) {
        facts.notTried = *refusal;
        // Separates a line and input that cannot work together, which the check reports as a
        // failure, from a trial merely left out, which it reports as ok.
        facts.refusedAtDoor = true;
        return facts;
    }
    if (port.heldByThisRun) {
        facts.notTried = "this window's run drives the port and reads its loopback: see its On the wire row";
        return facts;
    }
    if (port.node.kind != os::PortNode::Kind::CharacterDevice ||
        port.opening.failure != run::PortOpening::Failure::None) {
        facts.notTried = "the port does not take Start's steps (see the port line)";
        return facts;
    }
    const run::HeldPort held = run::openForRun(sources.line, port.portName);
    if (held.outcome.failure != run::PortOpening::Failure::None) {
        facts.notTried = "the port did not open again: " + run::portOpeningText(held.outcome, port.devicePath);
    } else {
        // This only tries the hold and keeps the result for the report; a hold that was not there
        // before is released again before the pulses start.
        facts.latencyHoldError = tryLatencyHold(sources.latencyLimit);
        pulseThroughLoopback(sources, held.handle, port.devicePath, facts);
    }
    // Tests the handle and not the outcome, so a handle that comes with a failed opening is closed
    // too. The echo reader is already gone by now, as it lives only inside the pulsing function.
    if (held.handle != os::INVALID_HANDLE_VALUE)
        sources.line.close(held.handle);
    return facts;
}

// Remembers whether the limit was already held, so that trying it does not drop a hold that
// someone else relies on.
int tryLatencyHold(os::CpuLatencyLimit& limit) {
    const bool heldBefore = limit.held();
    const int error = limit.hold();
    if (!heldBefore)
        limit.release();
    return error;
}

// With both lines pulsing, CTS gives "RTS (pin 7) to CTS (pin 8)" and DCD gives "DTR (pin 4) to
// DCD (pin 1)".
std::string jumperWords(os::ModemLines lines, os::EchoInput input) {
    const bool dtr = lines == os::ModemLines::Dtr || (lines == os::ModemLines::DtrAndRts && dtrDrives(input));
    std::string words = dtr ? "DTR (pin 4) to " : "RTS (pin 7) to ";
    switch (input) {
        case os::EchoInput::Dcd:
            return words + "DCD (pin 1)";
        case os::EchoInput::Dsr:
            return words + "DSR (pin 6)";
        case os::EchoInput::Cts:
            return words + "CTS (pin 8)";
        case os::EchoInput::Ri:
            return words + "RI (pin 9)";
    }
    return words;
}

// Returns no line at all when no loopback was asked for. Otherwise the order of the tests matters,
// as each one relies on the earlier ones having returned.
std::optional<CheckLine> loopbackCheck(const LoopbackFacts& facts) {
    const std::optional<os::EchoInput> asked = pulse::echoInputOf(facts.asked.loopback);
    if (!asked)
        return std::nullopt;
    CheckLine line{"loopback", Verdict::Warn, {}, {}};
    const std::string inputName = pulse::echoInputName(*asked);
    const std::string lineName = pulse::pulseLinesName(facts.asked.shape.lines);
    // Has to come before the test of notTried, because a refusal fills that text as well.
    if (facts.refusedAtDoor) {
        line.verdict = Verdict::Fail;
        line.found = facts.notTried;
        line.fix = !facts.portNamed ? std::string("name the port with --port or in the window, or: --loopback none")
                                    : "set --loopback or --line to a pair that the jumper joins: " +
                                          jumperWords(os::ModemLines::Dtr, os::EchoInput::Dcd) + " or DSR (pin 6); " +
                                          jumperWords(os::ModemLines::Rts, os::EchoInput::Cts) + " or RI (pin 9)";
        return line;
    }
    if (!facts.notTried.empty()) {
        line.verdict = Verdict::Ok;
        line.found = "not tried on " + inputName + ": " + facts.notTried;
        return line;
    }
    const std::string pulses = std::to_string(facts.pulsesSent) + " pulse" + (facts.pulsesSent == 1 ? "" : "s") +
                               " of " + lineName + " (" + std::to_string(kLoopbackPulseWidth.count()) + " ms)";
    // The lines are moved to rest before the reader is opened, so a line error here means that no
    // reader was tried. Only a positive reader error has a system text; -1 is worded as "no
    // reader".
    if (!facts.method) {
        line.found = facts.lineError != 0
                         ? "not tried on " + inputName +
                               ": the lines cannot be put at their rest level: " + text::errnoText(facts.lineError)
                         : "the loopback on " + inputName + " cannot be read: " +
                               (facts.readerError > 0 ? text::errnoText(facts.readerError) : std::string("no reader")) +
                               (facts.fallbackReason.empty() ? "" : " (" + facts.fallbackReason + ")");
        line.fix =
            "choose another input, or a port whose driver counts its modem lines' changes (a UART or a "
            "USB adapter that has them)";
        return line;
    }
    const std::string reading = "on " + inputName + " " + methodWords(facts);
    if (facts.pulsesEchoed == 0) {
        line.found = "no echo " + reading + " from " + pulses + ": the input did not change";
        if (facts.lineError != 0)
            line.found += "; a pulse's call failed: " + text::errnoText(facts.lineError);
        if (facts.readerError != 0)
            line.found += "; the reader stopped: " + text::errnoText(facts.readerError);
        line.found += latencyHoldWords(facts.latencyHoldError);
        // The input is set together with the method, so it is present here. It is the one the
        // reader reports, not the one asked for.
        line.fix = "wire " + jumperWords(facts.asked.shape.lines, *facts.input) +
                   " on the port's DB-9 connector, or set --loopback to the input that is wired";
        return line;
    }
    line.found = "echo " + reading + ": " + std::to_string(facts.pulsesEchoed) + " of " + pulses + " came back, " +
                 offsetWords(facts.offsetsNs);
    if (facts.lineError != 0)
        line.found += "; a pulse's call failed: " + text::errnoText(facts.lineError);
    if (facts.readerError != 0)
        line.found += "; the reader stopped: " + text::errnoText(facts.readerError);
    line.found += latencyHoldWords(facts.latencyHoldError);
    // Ok needs an echo for each pulse sent and no error: 4 of 5 back keeps the warning, and so
    // does a full count with a reader that stopped.
    if (facts.pulsesEchoed == facts.pulsesSent && facts.lineError == 0 && facts.readerError == 0) {
        line.verdict = Verdict::Ok;
        return line;
    }
    line.fix =
        "look at the jumper " + jumperWords(facts.asked.shape.lines, *facts.input) + ": a loose contact loses edges";
    return line;
}

}  // namespace ostrel::check
