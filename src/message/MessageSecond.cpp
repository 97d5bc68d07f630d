// The second a time message names, from a pulse's target and the kernel's clock.
#include "message/MessageSecond.h"

namespace ostrel::message {
namespace {

constexpr std::int64_t kNsPerSecond = os::UtcSample::kNanosecondsPerSecond;

}  // namespace

std::optional<std::int64_t> namedUtcSecond(std::int64_t targetNs, std::int64_t offsetNs) {
    const std::int64_t placeNs = targetNs - offsetNs;
    if (placeNs % kNsPerSecond != 0)
        return std::nullopt;
    return placeNs / kNsPerSecond;
}

NamedSecond namedSecond(std::int64_t utcSeconds, const os::KernelClockState& state) {
    using Leap = os::KernelClockState::Leap;
    // An early pulse whose place is midnight, sent while the insertion is still
    // armed, left before 23:59:60: midnight is a second further on.
    if (state.leap == Leap::InsertArmed && os::UtcSample{utcSeconds - 1, 0}.isLastSecondOfDay())
        return {utcSeconds - 1, true};
    const bool leap = os::UtcSample{utcSeconds, 0}.isLastSecondOfDay() && state.leap == Leap::InProgress;
    return {utcSeconds, leap};
}

bool clockTrusted(const os::KernelClockState& state, std::int64_t holdBoundUs) {
    return !state.untrustedAbove(holdBoundUs);
}

}  // namespace ostrel::message
