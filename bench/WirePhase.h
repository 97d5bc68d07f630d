// The wire phase: the engine as the product runs it, with the real Linux
// serial line on a real pseudo-terminal, timed at the ioctl itself by the
// preloaded shim, for warming off/on and compensation off/on, then for pulses
// of a set width.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/LatencyStats.h"
#include "bench/MachineFloor.h"
#include "bench/SpinDiagnosis.h"

namespace ostrel::bench {

// The widths measured besides the instant pulse.
inline constexpr std::chrono::milliseconds kWireWidths[] = {std::chrono::milliseconds{1}, std::chrono::milliseconds{20},
                                                            std::chrono::milliseconds{100}};

struct WireVariant {
    bool warming;                        // the engine's TIOCMGET probes reach the kernel
    bool compensate;                     // EngineOptions::compensate
    std::chrono::milliseconds width{0};  // the pulse width; above the pre-trigger's limit, 1 PPS only
    // A schedule's period: 1 PPS alone on its grid, its places counted on the
    // wire. Zero: each second, with the pre-trigger (the grid and the widths).
    std::chrono::milliseconds period{0};
    // The machine floor's spin runs beside the engine for the whole variant.
    bool floorBeside = false;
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
    // The width each pulse had on the wire (the DTR-high ioctl's return minus
    // the DTR-low one's) less the width set.
    Percentiles widthError;
    std::optional<double> engineCpuPercent;  // of one core, over the variant
    bool realTime = false;                   // the engine thread got SCHED_FIFO
    SpinDiagnosis spins;                     // why pulses came late, from the probes' times
    TrailingDiagnosis trailing;              // the same for the trailing calls of a set width
    GridFigures grid;                        // a schedule's places on the wire
    std::size_t engineMissed = 0;            // targets the engine itself reported missed
    std::optional<MachineFloor> floor;       // the floor's spin beside it, when asked for
};

// The periods of the schedule rows when none is asked for: one, ten and fifty pulses a second.
inline constexpr std::chrono::milliseconds kSchedulePeriods[] = {
    std::chrono::milliseconds{1000}, std::chrono::milliseconds{100}, std::chrono::milliseconds{20}};

// In this process, which must have the shim preloaded: the four variants at
// width 0, then warming and compensation on at the widths of kWireWidths with
// the machine floor's spin beside, `perVariant` each; then 1 PPS alone on each
// of `periods`, `perSchedule` each. @return nothing, with `error` set, when
// the shim is missing or no pseudo-terminal opens.
std::optional<std::vector<WireResult>> runWireGrid(std::chrono::seconds perVariant,
                                                   const std::vector<std::chrono::milliseconds>& periods,
                                                   std::chrono::seconds perSchedule, std::string& error);

// Runs this executable again with the shim preloaded and `childArguments`,
// and waits for it. @return its exit status, or -1 when it could not start.
int runWithShim(const std::vector<std::string>& childArguments);

// The USB serial adapters present (/dev/ttyUSB*, /dev/ttyACM*).
std::vector<std::string> usbSerialAdapters();

}  // namespace ostrel::bench
