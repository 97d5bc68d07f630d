// The one sentence that refuses a port which did not take the time message's speed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/SerialWriter.h"

namespace ostrel::message {

// Why the time message cannot be sent on `device` at `baud` after setting
// the speed gave `result`, as one sentence with its fix; nothing when the
// port took it: "The port /dev/ttyUSB0 refused 115200 Bd (Invalid argument);
// choose another speed for the time message.", or "... was set to 115200 Bd
// but reads back 57600 Bd; ...".
std::optional<std::string> speedRefusal(const std::string& device, std::uint32_t baud, const os::SpeedResult& result);

}  // namespace ostrel::message
