// The sounds of the turn: the tick, a four-sample click as a RIFF/WAVE image
// in memory, the beep, and their places on the schedule.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "os/SoundOutput.h"
#include "timing/EngineOptions.h"

namespace ostrel::timing {

// 50 bytes, little-endian: one channel, 48000 samples per second, 8-bit
// unsigned (128 is silence); the samples are rest, +127, -127, rest, about
// 83 microseconds in all.
extern const std::array<std::uint8_t, 50> kTickSound;

// The beep: a square tone of this pitch and length.
constexpr unsigned kBeepFrequencyHz = 2000;
constexpr std::chrono::milliseconds kBeepDuration{3};

// Where the sounds fall on `options`' grid (the offset and the time scale
// included; `taiOffsetSeconds` is the kernel's TAI offset): at each pulse when
// the period is longer than a second, else at each pulse on a whole second, so
// never more than one a second; none before the armed start, as no pulse is;
// held as the pulses are when the schedule holds them.
os::SoundPlaces soundPlacesFor(const EngineOptions& options, std::int64_t taiOffsetSeconds);

}  // namespace ostrel::timing
