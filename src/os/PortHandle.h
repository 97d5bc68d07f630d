// The handle of an open serial device.
#pragma once

namespace ostrel::os {

// A file descriptor; all bits set while no port is open.
using PortHandle = int;
inline constexpr PortHandle INVALID_HANDLE_VALUE = -1;

}  // namespace ostrel::os
