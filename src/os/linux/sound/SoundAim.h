// Where in a running stream a sound must start to be heard at a given instant.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace ostrel::os::linux_sound {

// What snd_pcm_status said about a playback stream, just before the next write.
struct StreamReport {
    bool running = false;                     // the device is taking frames (not prepared, ran dry or suspended)
    std::int64_t delayFrames = 0;             // frames between the next frame written and the one heard at the report
    std::int64_t queuedFrames = 0;            // frames written that the device has not yet taken (buffer minus room)
    std::optional<std::int64_t> reportUtcNs;  // when the report was taken, UTC ns; none when the device stamps none
    unsigned framesPerSecond = 0;             // the stream's rate
    // A sound server's plugin takes a whole cycle of its graph from the buffer at
    // the cycle's start and plays it through that cycle, which its delay does not
    // count: the frames of one cycle, 0 for a device whose delay counts everything.
    std::int64_t uncountedCycleFrames = 0;
};

enum class AimKind {
    Aimed,    // the sound's first frame goes `framesAhead` frames after the next frame written
    Late,     // the instant is already queued or heard: the sound can only go at once, late
    Unknown,  // the stream's delay says nothing (not running, or a device that consumes at once)
};

struct Aim {
    AimKind kind = AimKind::Unknown;
    std::int64_t framesAhead = 0;            // for Aimed: frames of silence to write first; else 0
    std::chrono::nanoseconds outputDelay{};  // what a frame written now waits before it is heard; 0 when Unknown
};

// The frames that a sound server's plugin takes per cycle of its graph: the
// smallest step by which the frames queued fell between two reports, beyond
// what was written between them.
class PluginCycle {
public:
    // The stream started again: what it took before says nothing of the graph now.
    void restart() { lastQueued_.reset(); }
    // `queuedFrames` at a report; `writtenFrames` since the previous report.
    void observe(std::int64_t queuedFrames, std::int64_t writtenFrames);
    // 0 until a step was seen.
    std::int64_t frames() const { return smallest_; }

private:
    std::optional<std::int64_t> lastQueued_;
    std::int64_t smallest_ = 0;
};

// The frame at which a sound written into the stream is heard at `targetUtcNs`.
// `readUtcNs` is the clock read right after the report, used as its time when
// the device gives none. Rounds to the nearest frame.
Aim aimAt(const StreamReport& report, std::int64_t targetUtcNs, std::int64_t readUtcNs);

}  // namespace ostrel::os::linux_sound
