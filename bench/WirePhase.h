// The wire phase: the engine as the product runs it, with the real Linux
// serial line on a real pseudo-terminal, timed at the ioctl itself by the
// preloaded shim, for warming off/on and compensation off/on.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/LatencyStats.h"
#include "bench/SpinDiagnosis.h"

namespace ostrel::bench {

struct WireVariant {
    bool warming;     // the engine's TIOCMGET probes reach the kernel
    bool compensate;  // EngineOptions::compensate
};

struct WireResult {
    WireVariant variant;
    std::string device;
    EdgeFigures figures;
    Percentiles completion;  // both kinds of pulse together
    Percentiles entry;
    std::chrono::nanoseconds lowCallP50{};   // the DTR-low call's duration, as the engine measured it
    std::chrono::nanoseconds estimateP50{};  // how early the engine entered it
    std::uint64_t refusedAnswered = 0;
    std::uint64_t probesForwarded = 0;
    std::uint64_t probesDropped = 0;
    std::uint64_t droppedRecords = 0;
    bool realTime = false;  // the engine thread got SCHED_FIFO
    SpinDiagnosis spins;    // why pulses came late, from the probes' times
};

// In this process, which must have the shim preloaded: the four variants in
// turn, `perVariant` each. @return nothing, with `error` set, when the shim
// is missing or no pseudo-terminal opens.
std::optional<std::vector<WireResult>> runWireGrid(std::chrono::seconds perVariant, std::string& error);

// Runs this executable again with the shim preloaded and `childArguments`,
// and waits for it. @return its exit status, or -1 when it could not start.
int runWithShim(const std::vector<std::string>& childArguments);

// The USB serial adapters present (/dev/ttyUSB*, /dev/ttyACM*).
std::vector<std::string> usbSerialAdapters();

}  // namespace ostrel::bench
