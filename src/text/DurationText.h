// Durations in words, one formatter per unit, for every text the program shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace ostrel::text {

// How a figure is cut to its decimals: to the nearest (half away from zero), or
// its magnitude up (a bound that must not claim more than it knows) or down.
enum class Rounding { Nearest, Up, Down };

// 2'345 ns -> "2.3 µs"; -2'350 ns -> "-2.4 µs"; -40 ns -> "0.0 µs", never "-0.0".
std::string microsecondsText(std::int64_t nanoseconds, int decimals = 1, Rounding rounding = Rounding::Nearest);

// 100'012'345 ns with 2 decimals -> "100.01 ms"; with 0 -> "100 ms". The sign as above.
std::string millisecondsText(std::int64_t nanoseconds, int decimals = 1, Rounding rounding = Rounding::Nearest);

// How closely an adaptive duration is written: at a glance, truncated, "840 µs"
// (whole µs below a millisecond), "2.8 ms", "16.0 s" (one decimal from there); or
// as a figure among figures (a report's latenesses), to the nearest, "2.3 µs"
// (0.1 µs below a millisecond), "1.25 ms" (0.01 ms from there, never in seconds,
// so that figures side by side share a unit).
enum class DurationDetail { Glance, Figure };

// A duration in the unit that keeps it readable, as `detail` says.
std::string durationText(std::chrono::nanoseconds duration, DurationDetail detail = DurationDetail::Glance);

// A countdown in whole seconds: "45 s", "3 min 20 s", "2 h 5 min"; 0 or less is "0 s".
std::string countdownText(std::int64_t seconds);

}  // namespace ostrel::text
