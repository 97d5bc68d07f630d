// The aiming arithmetic: from a stream's reported delay to a frame offset.
#include "os/linux/sound/SoundAim.h"

#include <algorithm>

namespace ostrel::os::linux_sound {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// Nanoseconds to frames at `rate`, to the nearest frame (both signs).
std::int64_t framesIn(std::int64_t nanoseconds, unsigned rate) {
    const __int128 scaled = static_cast<__int128>(nanoseconds) * rate;
    const __int128 half = kNanosecondsPerSecond / 2;
    return static_cast<std::int64_t>(scaled >= 0 ? (scaled + half) / kNanosecondsPerSecond
                                                 : (scaled - half) / kNanosecondsPerSecond);
}

}  // namespace

void PluginCycle::observe(std::int64_t queuedFrames, std::int64_t writtenFrames) {
    if (lastQueued_) {
        const std::int64_t taken = *lastQueued_ + writtenFrames - queuedFrames;
        if (taken > 0)
            smallest_ = smallest_ == 0 ? taken : std::min(smallest_, taken);
    }
    lastQueued_ = queuedFrames;
}

Aim aimAt(const StreamReport& report, std::int64_t targetUtcNs, std::int64_t readUtcNs) {
    // A device that takes every frame at once (ALSA's "null") reports no delay
    // even while frames were just written: no clock of its own to aim at.
    const bool delayKnown = report.running && report.framesPerSecond > 0 && report.delayFrames > 0 &&
                            report.delayFrames >= report.queuedFrames;
    if (!delayKnown)
        return {};
    const std::int64_t reportNs = report.reportUtcNs.value_or(readUtcNs);
    const std::int64_t delayFrames = report.delayFrames + report.uncountedCycleFrames;
    const std::chrono::nanoseconds outputDelay{delayFrames * kNanosecondsPerSecond / report.framesPerSecond};
    const std::int64_t framesAhead = framesIn(targetUtcNs - reportNs, report.framesPerSecond) - delayFrames;
    if (framesAhead < 0)
        return {AimKind::Late, 0, outputDelay};
    return {AimKind::Aimed, framesAhead, outputDelay};
}

}  // namespace ostrel::os::linux_sound
