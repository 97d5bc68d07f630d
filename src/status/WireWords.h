// What the loopback saw of a run's pulses, and their bound against UTC, in
// words: the same for the status grid's On the wire row, the state light's
// reason and the headless lines. Pure: no clock, no device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/LineEcho.h"

namespace ostrel::status {

// The loopback's account: whether one is read, by which method, what the last
// pulses' echoes were, and why none is read when it cannot be.
struct EchoAccount {
    bool on = false;                     // the run has a loopback set and a port
    std::optional<os::EchoInput> input;  // while a reader reads it
    std::optional<os::EchoMethod> method;
    std::string fallbackReason;              // the line discipline wanted but not used: why
    std::optional<std::string> problem;      // no reader: why, in words
    std::uint64_t echoed = 0, noEcho = 0;    // pulses paired so far
    std::uint64_t noEchoInARow = 0;          // since the last pulse that came back
    std::optional<std::int64_t> lastEchoNs;  // the last pulse's echo after its target
    // The last echoed pulse's bound against UTC: the kernel's clock error bound
    // plus the echo; none while the clock is not synchronized.
    std::optional<std::int64_t> lastUtcBoundNs;
    std::int64_t lastNoEchoSeconds = 0;  // the UTC second of the last no-echo, 0: none
    // The cores' latency limit held for the run: 0, or the errno that refused
    // it; none when there is no limit to hold.
    std::optional<int> latencyHold;
};

// "+3.2 µs", "-1.115 ms": the unit that keeps an echo readable, with its sign.
std::string signedEcho(std::int64_t ns);

// How the echo is read: "echo on DCD by the kernel"; "" while no reader reads it.
std::string echoMethodLine(const EchoAccount& echo);

// "+3.2 µs, echo on DCD by the kernel", with the bound against UTC after it
// (utcBoundWords), or why there is none; "" without a loopback.
std::string echoWords(const EchoAccount& echo);

// "within ±1.2 ms of UTC"; none before an echoed pulse on a synchronized clock.
std::optional<std::string> utcBoundFigure(const EchoAccount& echo);
// "within ±1.2 ms of UTC: clock error bound 1.2 ms, edge +3 µs at most"; none
// as utcBoundFigure.
std::optional<std::string> utcBoundWords(const EchoAccount& echo);

// "3 of 3 pulses seen on the wire"; "" without a loopback or before a pulse is paired.
std::string echoTally(const EchoAccount& echo);

}  // namespace ostrel::status
