// The serial line on Linux: naming, exclusive opening and the DTR line.
#pragma once

#include <string>

#include "os/PortHandle.h"
#include "os/SerialLine.h"

namespace ostrel::os::linux_serial {

// Maps a port name, exactly as typed, to its device path:
//   ""                 -> "" (no port)
//   "COMn", n >= 1     -> "/dev/ttyS<n-1>"   (upper case, decimal, as typed)
//   "/anything"        -> the same path, used as it is
//   anything else      -> "/dev/" + name      ("ttyUSB0", "pts/3")
// No trimming and no case change.
std::string devicePathForPort(const std::string& portName);

// Opens `devicePath` read-write, O_NOCTTY, non-blocking and close-on-exec, and
// takes it exclusively against every other opener (flock LOCK_EX|LOCK_NB, then
// TIOCEXCL), with CLOCAL set, so that a falling DCD (a loopback from DTR, a
// modem that drops carrier) never hangs the port up. Only a character device
// that is a terminal is opened: the path is looked at before the open and the
// descriptor after it. Never creates, truncates or writes the device.
// @return the open descriptor, or INVALID_HANDLE_VALUE and why:
//   ENOENT, ENOTDIR, ENODEV, ENXIO  no such device
//   EACCES, EPERM                   no permission
//   EBUSY                           held by another opener (the lock or exclusive mode)
//   ENOTTY                          not a serial port: not a character device, not a
//                                   terminal, /dev/tty, or this program's own terminal
//   any other errno                 as open() or the calls after it reported it
PortOpenResult openSerialDevice(const std::string& devicePath);

// One ioctl: TIOCMBIS (asserted) or TIOCMBIC (de-asserted) of TIOCM_DTR.
// No other modem line and no termios setting changes.
// @return true when the kernel accepted the change.
inline bool setDtrLine(PortHandle port, bool asserted);
// The same for any set of TIOCM_DTR and TIOCM_RTS in `tiocmBits`, in one ioctl.
inline bool setModemLines(PortHandle port, int tiocmBits, bool asserted);

// Releases the device and its lock; the result is not checked.
void closeSerialDevice(PortHandle port);

}  // namespace ostrel::os::linux_serial

#include "os/linux/serial/SerialPortLines.inl"
