// The charts' scale of lateness, signed: the target's line in the middle, late
// above it and early below, each side logarithmic from 0.1 µs at the line to
// 50 ms at the edge, so that 30 µs early and 30 µs late lie as far either side.
// Pure: one scale for the report's picture and the window's minute chart.
#pragma once

#include <cstdint>

namespace ostrel::status {

// The height of `latenessNs` on the scale, from 0 (50 ms early or more) through
// 0.5 (on time: within 0.1 µs either side) to 1 (50 ms late or more). Defined for
// every value of the type.
double signedLatenessLevel(std::int64_t latenessNs);

// The magnitudes with a line either side of the target: each tenfold from 1 µs, and the edge.
inline constexpr std::int64_t kLatenessScaleLinesNs[] = {1'000, 10'000, 100'000, 1'000'000, 10'000'000, 50'000'000};

}  // namespace ostrel::status
