// Durations as the report shows them.
#pragma once

#include <chrono>
#include <string>

namespace ostrel::check {

// "840 us", "2.8 ms", "16.0 s": whole microseconds below a millisecond, one
// decimal above; truncated, never rounded up.
std::string durationText(std::chrono::nanoseconds duration);

}  // namespace ostrel::check
