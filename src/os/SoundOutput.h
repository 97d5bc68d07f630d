// The two sounds of the turn of the second.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "os/RealtimePriority.h"

namespace ostrel::os {

// How the sounds of the turn are played, for the status area.
struct SoundReport {
    bool streaming = false;                    // a sound is chosen and the device's stream runs
    bool aimed = false;                        // the last sound was placed at the turn from the device's delay
    std::chrono::microseconds outputDelay{0};  // the device's delay at the last sound; 0 when unknown
    std::uint64_t played = 0;  // sounds written into the stream (a tick and a beep of one turn count once)
    std::uint64_t late = 0;    // of those, written after their turn was already queued or heard
    std::uint64_t lost = 0;    // sounds that the device would not take
    // What the sound's own thread obtained when it asked for real-time priority
    // (one below the pulse thread's); nothing until it has asked.
    std::optional<PriorityGrant> priority{};
};

// Where the sounds fall on the UTC time line, and which of them pass in silence:
// made by the pulse engine from its own grid and hold rule, so that each sound
// is heard where its pulse leaves. Asked from the sound's own thread: each call
// returns at once (it may read the kernel's clock state, and waits for no other
// thread), and the schedule does not change once handed over.
class SoundSchedule {
public:
    virtual ~SoundSchedule() = default;
    // The first place at or after `utcNs` (ns since the epoch).
    virtual std::int64_t placeAtOrAfter(std::int64_t utcNs) const = 0;
    // Whether the place at `placeNs` passes in silence, as its pulse is held;
    // asked as late as the stream allows, just before its sound is written.
    virtual bool held(std::int64_t placeNs) const = 0;
};

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts the tick now and returns at once; it plays on its own. Only while
    // no sound is chosen for each second.
    virtual void playTick() = 0;
    // Starts a tone now and returns at once; it plays on its own. Never waits for the device.
    virtual void beep(unsigned frequencyHz, std::chrono::milliseconds duration) = 0;
    // Chooses the sounds heard at each place of `places` from now on, played by
    // the sound's own thread; both off, or no schedule, lets the stream rest.
    // Returns at once.
    virtual void playAt(bool tick, bool beep, std::shared_ptr<const SoundSchedule> places) = 0;
    // Any thread may ask.
    virtual SoundReport report() const = 0;
    // Ticks and beeps that the device would not take since construction; any thread may ask.
    std::uint64_t lostSounds() const { return report().lost; }
    // Why the sounds cannot play, in words for the status ("device "default" could not
    // be opened: ..."): "" while they can. Set when the device cannot be opened, or
    // when it fails for good later; any thread may ask.
    virtual std::string problem() const { return {}; }
};

// problem()'s words on a machine without sound hardware, where a device's own
// error (a sound server's "Host is down") says nothing a user can act on; the
// setup check says the same.
inline constexpr const char* kNoSoundHardware = "this machine has no sound device (/dev/snd is absent)";

}  // namespace ostrel::os
