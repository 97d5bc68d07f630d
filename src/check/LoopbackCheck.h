// The loopback check: a few pulses on the port's line, and whether each came back
// on the input that the loopback names, by which method and how long after its call.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/CheckReport.h"
#include "check/PortCheck.h"
#include "os/CpuLatencyLimit.h"
#include "os/LineEcho.h"
#include "os/SerialLine.h"
#include "os/UtcClock.h"
#include "pulse/Loopback.h"
#include "pulse/PulseShape.h"

namespace ostrel::check {

// The pulses the check sends, and how long it waits for each edge's echo.
inline constexpr int kLoopbackPulses = 3;
inline constexpr std::chrono::milliseconds kLoopbackPulseWidth{20};
inline constexpr std::chrono::milliseconds kLoopbackEchoWait{100};

// What the run would read back, as the settings give it.
struct LoopbackAsked {
    pulse::Loopback loopback = pulse::Loopback::None;
    pulse::PulseShape shape;  // its lines and rest level are pulsed
};

struct LoopbackFacts {
    LoopbackAsked asked;
    bool portNamed = false;
    // Why the pulses were not sent, when they were not: the door's sentence, the
    // port not opening, this window's run holding it. Empty when they were sent.
    std::string notTried;
    bool refusedAtDoor = false;  // notTried is the door's sentence
    // The reader, when one was made: its input and method; else the errno that refused it.
    std::optional<os::EchoInput> input;
    std::optional<os::EchoMethod> method;
    int readerError = 0;
    std::string fallbackReason;  // why DCD is not read by the line discipline
    int pulsesSent = 0;
    int pulsesEchoed = 0;
    int lineError = 0;  // the errno of a pulse's call that failed; 0: none did
    // Each echoed pulse's first echo after its own call, ns.
    std::vector<std::int64_t> offsetsNs;
    // Whether the cores' wake-up latency can be held at 0 (/dev/cpu_dma_latency),
    // as a run with a loopback holds it; the errno that refused it, else 0.
    int latencyHoldError = 0;
};

// What the loopback's trial reaches: the port as Start opens it, the readers, the
// clock its pulses are timed on and the cores' latency limit a run holds.
struct LoopbackSources {
    os::SerialLine& line;
    os::LineEchoes& echoes;
    os::UtcClock& clock;
    os::CpuLatencyLimit& latencyLimit;
};

// The loopback tried as a run would read it, on the port of `port` (the port
// check's facts): refused where the run's door refuses it, not tried where the
// port did not take Start's steps or this window's run holds it; else the port
// opened as Start opens it, its lines put at their rest level, kLoopbackPulses
// pulses of kLoopbackPulseWidth sent on them and read back, the lines left at
// their rest level, the reader closed, then the port. Nothing without a loopback.
LoopbackFacts tryLoopback(const LoopbackAsked& asked, const PortFacts& port, const LoopbackSources& sources);

// Whether the latency hold takes: held and released at once. @return its errno, or 0.
int tryLatencyHold(os::CpuLatencyLimit& limit);

// "DTR (pin 4) to DCD (pin 1)": the jumper on a DB-9 from the line that drives the input.
std::string jumperWords(os::ModemLines lines, os::EchoInput input);

// Without a loopback set: nothing (no line). A loopback the door refuses: fail,
// in the door's words. Pulses not sent: warn, why. Every pulse back: ok, the
// input, the method (with why DCD falls back) and the offsets; some back: warn;
// none: warn, with the jumper to wire. The latency hold is told in each case
// where the pulses were sent.
std::optional<CheckLine> loopbackCheck(const LoopbackFacts& facts);

}  // namespace ostrel::check
