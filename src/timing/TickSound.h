// The sounds of the turn: the tick, a four-sample click as a RIFF/WAVE image
// in memory, the beep, and their places on the schedule.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

#include "os/KernelClockState.h"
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

// Where the sounds fall: on the pulses' own grid for `options` (the offset and
// the time scale included), at each pulse when the period is longer than a
// second, else at each pulse on a whole second of the scale, so never more than
// one a second; none before the armed start, as no pulse is; held by the pulses'
// own hold rule. The kernel's clock state is read from `kernelClock` (which
// outlives the schedule) at each ask, as the pulse thread reads it, so that the
// places move with the TAI offset as the pulses do.
std::shared_ptr<const os::SoundSchedule> soundScheduleFor(const EngineOptions& options, os::KernelClock& kernelClock);

}  // namespace ostrel::timing
