// The benchmark's printed figures and, beside them, the goals they are read against.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "bench/MachineFloor.h"
#include "bench/MeasuredPhases.h"
#include "bench/WirePhase.h"

namespace ostrel::bench {

// Goals of the pulse engine on this kind of machine.
inline constexpr double kEngineCpuGoalPercent = 1.0;
inline constexpr std::chrono::microseconds kP999Goal{20};
inline constexpr std::chrono::milliseconds kWindowWaitP99Goal{20};
inline constexpr std::chrono::milliseconds kWindowWaitMaxGoal{50};
inline constexpr std::chrono::microseconds kWireP50Goal{3};
inline constexpr std::chrono::microseconds kWireP99Goal{15};
// The trailing edge of a pulse of a set width, as exact as the leading one:
// its width within these of the set one, at p50 and at p99.
inline constexpr std::chrono::microseconds kWidthErrorP50Goal{1};
inline constexpr std::chrono::microseconds kWidthErrorP99Goal{20};
// A faster schedule's leading edge as exact as one a second's in the same run,
// and its engine thread's CPU: kEngineCpuGoalPercent from ten pulses a second
// (kOneCpuGoalPeriod) down, this much above.
inline constexpr std::chrono::nanoseconds kScheduleP50FromSecond{500};
inline constexpr std::chrono::milliseconds kOneCpuGoalPeriod{100};
inline constexpr double kFastScheduleCpuGoalPercent = 3.0;

// The machine's floor: how often a bare real-time spin loses the CPU.
void printMachineFloor(const MachineFloor& floor, std::chrono::seconds duration);

// One in-process phase: lateness per kind of pulse, CPU, window waits.
// `pulseThread` names the thread whose CPU share is shown ("engine thread").
void printPhase(const std::string& title, const std::string& pulseThread, const PhaseResult& result);

// The engine's goals, each with its figures; the lateness goal needs `reference`.
void printEngineGoals(const PhaseResult& engine, const std::optional<PhaseResult>& reference);

// The engine behind the window at each width (runEnginePhase with a width): the
// width error, its goal and the GUI thread's CPU.
struct WindowWidth {
    std::chrono::milliseconds width;
    PhaseResult result;
};
void printWindowWidths(const std::vector<WindowWidth>& widths, std::chrono::seconds perWidth);
// Each pulse's width error of each width, in the order they left.
void printEachWidthError(const std::vector<WindowWidth>& widths);

// The 2x2 grid of the wire phase at width 0, then the widths, each with its goal.
void printWireGrid(const std::vector<WireResult>& results, std::chrono::seconds perVariant);

}  // namespace ostrel::bench
