// The tick as bytes: a RIFF/WAVE header, then four 8-bit samples; and the sounds' places.
#include "timing/TickSound.h"

#include <algorithm>

#include "timing/PulseGrid.h"

namespace ostrel::timing {

const std::array<std::uint8_t, 50> kTickSound = {
    'R',  'I',  'F', 'F', 42,  0,   0,   0,                 // the 42 bytes that follow
    'W',  'A',  'V', 'E', 'f', 'm', 't', ' ', 18, 0, 0, 0,  // format chunk of 18 bytes:
    1,    0,                                                //   PCM
    1,    0,                                                //   one channel
    0x80, 0xBB, 0,   0,                                     //   48000 samples per second
    0x80, 0xBB, 0,   0,                                     //   48000 bytes per second
    1,    0,                                                //   one byte per frame
    8,    0,                                                //   8 bits per sample, unsigned
    0,    0,                                                //   no extra format bytes
    'd',  'a',  't', 'a', 4,   0,   0,   0,                 // four samples:
    128,  255,  1,   128,                                   //   rest, +127, -127, rest
};

os::SoundPlaces soundPlacesFor(const EngineOptions& options, std::int64_t taiOffsetSeconds) {
    const PulseSchedule& schedule = options.schedule;
    const PulseGrid grid = PulseGrid::of(schedule, taiOffsetSeconds);
    os::SoundPlaces places;
    places.periodNs = std::max(grid.periodNs, os::SoundPlaces::kSecondNs);
    // Every period up to a second divides it, so slot 0's place is also one of each whole second's.
    const std::int64_t phaseNs = grid.targetNs(0) % places.periodNs;
    places.phaseNs = phaseNs < 0 ? phaseNs + places.periodNs : phaseNs;
    // The start is compared with the places before the offset, as the pulses' is.
    if (options.startAt)
        places.fromNs = options.startAt->totalNanoseconds() + grid.offsetNs;
    places.holdUnsynchronized = schedule.holdUnsynchronized;
    places.holdAboveErrorUs = std::chrono::microseconds{schedule.holdAboveError}.count();
    return places;
}

}  // namespace ostrel::timing
