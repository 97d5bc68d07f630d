// The status line of the tick and the beep: how late the device plays them and
// whether they are aimed at the turn. Pure: no device, no widget.
#pragma once

#include <string>

#include "os/SoundOutput.h"

namespace ostrel::status {

// "Sound: aimed at the turn, output delay 42.7 ms" while the stream runs and
// the device reports its delay; "Sound: output delay unknown, played at the turn"
// where it does not; "Sound: starting" before the first sound; ", N late" and
// ", N lost" when there were any; ", normal priority" when its thread was refused
// any raise. Empty while no sound is chosen and none was lost.
std::string soundLine(const os::SoundReport& report);

}  // namespace ostrel::status
