// The serial line on Linux: naming, exclusive opening and the DTR line.
#pragma once

#include <string>

#include "platform/PortHandle.h"

namespace ostrel::platform::linux_serial {

// Maps a port name, exactly as typed, to its device path:
//   ""                 -> "" (no port)
//   "COMn", n >= 1     -> "/dev/ttyS<n-1>"   (upper case, decimal, as typed)
//   "/anything"        -> the same path, used as it is
//   anything else      -> "/dev/" + name      ("ttyUSB0", "pts/3")
// No trimming and no case change.
std::string devicePathForPort(const std::string& portName);

// Opens `devicePath` read-write, O_NOCTTY, non-blocking and close-on-exec, and
// takes it exclusively against every other opener (flock LOCK_EX|LOCK_NB, then
// TIOCEXCL). Never creates, truncates or writes the device.
// @return an open file descriptor, or INVALID_HANDLE_VALUE when the path cannot
// be opened, is held by another opener, or is not a terminal device.
PortHandle openSerialDevice(const std::string& devicePath);

// One ioctl: TIOCMBIS (asserted) or TIOCMBIC (de-asserted) of TIOCM_DTR.
// No other modem line and no termios setting changes.
// @return true when the kernel accepted the change.
inline bool setDtrLine(PortHandle port, bool asserted);

// Releases the device and its lock; the result is not checked.
void closeSerialDevice(PortHandle port);

}  // namespace ostrel::platform::linux_serial

#include "platform/linux/SerialPortDtr.inl"
