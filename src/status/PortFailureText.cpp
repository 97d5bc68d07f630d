// The one place that turns a port's errno into a reason the user can act on.
#include "status/PortFailureText.h"

#include <cerrno>
#include <cstring>

namespace ostrel::status {
namespace {

std::string reasonFor(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            // Which group to join, if any, depends on the device and the user:
            // the setup check finds out and says so; a guess here could be wrong.
            return "not allowed for this user.";
        case EBUSY:
            return "in use by another program.";
        case ENOENT:
        case ENOTDIR:
        case ENODEV:
        case ENXIO:
            return "no such device.";
        case ENOTTY:
        case EISDIR:
        case EINVAL:
            return "not a serial port.";
        default:
            return std::string(std::strerror(error)) + '.';
    }
}

}  // namespace

std::string portFailureText(const std::string& devicePath, int error) { return devicePath + ": " + reasonFor(error); }

}  // namespace ostrel::status
