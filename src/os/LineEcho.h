// The echo of a pulse line that a loopback wires back to one of the port's inputs:
// each edge that comes back, with the kernel's time of it and its count of edges.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "os/PortHandle.h"

namespace ostrel::os {

// The input that the loopback wires the pulse line to.
enum class EchoInput : std::uint8_t { Dcd, Dsr, Cts, Ri };

// How an echo's time is taken.
enum class EchoMethod : std::uint8_t {
    // The kernel's PPS line discipline (DCD only): the time its interrupt handler read.
    PpsLineDiscipline,
    // A wait for the input to change (TIOCMIWAIT) and the kernel's count of changes
    // (TIOCGICOUNT): the time read when the waiting thread wakes, later than the
    // interrupt by that wake-up's latency, so coarser than the line discipline's.
    ModemWait,
};

// One edge seen on the input.
struct LineEcho {
    // CLOCK_REALTIME, ns since the epoch: when the kernel saw the edge (see EchoMethod).
    std::int64_t utcNs = 0;
    // The kernel's count of this input's edges since the reader began, this one
    // included: the first edge is 1. A step of more than one since the last echo means
    // edges that the kernel counted but this reader could not give one by one.
    std::uint64_t edgeCount = 0;
    // The input went high (asserted); false: it went low.
    bool rising = false;
};

// What a wait for the next echo gave.
struct EchoWait {
    enum class Outcome : std::uint8_t { Echo, TimedOut, Failed };
    Outcome outcome = Outcome::TimedOut;
    LineEcho echo;  // when Echo
    int error = 0;  // when Failed: the errno of the call that failed
};

// The echoes of one input of one open port, read on a thread of their own: nothing
// here runs on the pulse's thread.
class EchoReader {
public:
    virtual ~EchoReader() = default;

    virtual EchoInput input() const = 0;
    virtual EchoMethod method() const = 0;

    // Waits at most `timeout` for the next edge and gives it, or TimedOut. Edges that
    // came while no one waited are given first: by the line discipline in their order
    // with the kernel's times, by ModemWait as one echo timed when it is read, its
    // count telling how many came. Called from one thread at a time, the echo's own.
    virtual EchoWait next(std::chrono::nanoseconds timeout) = 0;
};

// A reader made for an open port, or why none could be.
struct EchoOpening {
    std::unique_ptr<EchoReader> reader;  // null on failure
    int error = 0;                       // on failure: the errno that refused it
    // When the line discipline was wanted (DCD) but a coarser method is in use: why,
    // in words ("the PPS line discipline cannot be attached: ...").
    std::string fallbackReason;
};

// Makes echo readers for open ports.
class LineEchoes {
public:
    virtual ~LineEchoes() = default;

    // A reader of `input` on `port`, the open port whose device is `devicePath`. DCD
    // is read through the PPS line discipline where it can be attached (setting CLOCAL
    // first, so that a falling DCD does not hang the port up), else by ModemWait; the
    // other inputs by ModemWait. For RI the kernel counts only the falling edges.
    virtual EchoOpening open(PortHandle port, const std::string& devicePath, EchoInput input) = 0;
};

}  // namespace ostrel::os
