// The sounds of the turn: the tick, a four-sample click as a RIFF/WAVE image in memory, and the beep.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace ostrel::timing {

// 50 bytes, little-endian: one channel, 48000 samples per second, 8-bit
// unsigned (128 is silence); the samples are rest, +127, -127, rest, about
// 83 microseconds in all.
extern const std::array<std::uint8_t, 50> kTickSound;

// The beep: a square tone of this pitch and length.
constexpr unsigned kBeepFrequencyHz = 2000;
constexpr std::chrono::milliseconds kBeepDuration{3};

}  // namespace ostrel::timing
