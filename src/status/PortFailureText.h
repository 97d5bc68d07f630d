// Why a serial port could not be used, in the user's terms.
#pragma once

#include <string>

namespace ostrel::status {

// "<devicePath>: <reason>", the reason chosen by `error` (an errno):
//   EACCES, EPERM                  not allowed for this user
//   EBUSY                          in use by another program
//   ENOENT, ENOTDIR, ENODEV, ENXIO no such device
//   ENOTTY, EISDIR, EINVAL         not a serial port
//   anything else                  the system's text for the errno
std::string portFailureText(const std::string& devicePath, int error);

}  // namespace ostrel::status
