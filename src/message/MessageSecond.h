// Which pulses a time message follows, which UTC second it names, and whether
// RMC calls the clock trusted: read from the pulse's target and the kernel.
#pragma once

#include <cstdint>
#include <optional>

#include "message/TimeSentences.h"
#include "os/KernelClockState.h"

namespace ostrel::message {

// The UTC second that the pulse aimed at `targetNs` (ns since the epoch, UTC,
// the schedule's offset `offsetNs` included) stands for: its place on the grid,
// the target without the offset, when that place is a whole UTC second.
// Nothing for a place between seconds: below a second's period only the whole
// second's pulse gets a message; from a second up every place is one. A grid
// on TAI or GPS time has its places on whole UTC seconds too, and they are
// named in UTC, as a receiver names them.
std::optional<std::int64_t> namedUtcSecond(std::int64_t targetNs, std::int64_t offsetNs);

// `utcSeconds` as the message says it, with the kernel's `state` read after
// the pulse: the second reading of 23:59:59 while an inserted leap second is
// in progress is 23:59:60, and so is midnight's place for a pulse sent early,
// before the insertion (a negative offset).
NamedSecond namedSecond(std::int64_t utcSeconds, const os::KernelClockState& state);

// RMC's status A: the kernel holds the clock synchronized, its error bound
// within `holdBoundUs` (the schedule's bound to hold above, in µs).
bool clockTrusted(const os::KernelClockState& state, std::int64_t holdBoundUs);

}  // namespace ostrel::message
