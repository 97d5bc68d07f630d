// Linux serial devices: port names to device paths, and opening a device for this program alone.
#include "platform/linux/SerialPort.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrel::platform::linux_serial {
namespace {

constexpr std::string_view COM_PREFIX = "COM";

// The n of "COMn" when the name is exactly that form with n >= 1; a number too wide
// for 32 bits is not a COM port either, so it cannot wrap to a small device index.
std::optional<std::uint32_t> comPortNumber(const std::string& portName) {
    if (!portName.starts_with(COM_PREFIX)) {
        return std::nullopt;
    }
    const char* const digitsEnd = portName.data() + portName.size();
    std::uint32_t number = 0;
    const auto [parsedEnd, error] =
        std::from_chars(portName.data() + COM_PREFIX.size(), digitsEnd, number);
    if (error != std::errc{} || parsedEnd != digitsEnd || number == 0) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::string devicePathForPort(const std::string& portName) {
    if (portName.empty()) {
        return {};
    }
    if (const auto comNumber = comPortNumber(portName)) {
        return "/dev/ttyS" + std::to_string(*comNumber - 1);
    }
    if (portName.front() == '/') {
        return portName;
    }
    return "/dev/" + portName;
}

PortHandle openSerialDevice(const std::string& devicePath) {
    if (devicePath.empty()) {
        return INVALID_HANDLE_VALUE;
    }
    const int fd = ::open(devicePath.c_str(),
                          O_RDWR         // read-write, as a terminal line is opened for use
                              | O_NOCTTY    // never becomes this process's controlling terminal
                              | O_NONBLOCK  // returns at once instead of waiting for carrier detect
                              | O_CLOEXEC); // not inherited by programs this process starts
    if (fd < 0) {
        return INVALID_HANDLE_VALUE;
    }
    const bool heldAlone =
        ::isatty(fd) == 1  // a terminal device: only those have a DTR line
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0  // exclusive advisory lock, refused at once if held
        && ::ioctl(fd, TIOCEXCL) == 0;  // tty exclusive mode: further open() gets EBUSY (root excepted)
    if (!heldAlone) {
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    return fd;
}

void closeSerialDevice(PortHandle port) {
    if (port < 0) {
        return;
    }
    // TIOCNXCL: leaves exclusive mode. A pseudo-terminal keeps that mode after its last
    // close while the master side stays open, which would refuse the next opener.
    ::ioctl(port, TIOCNXCL);
    ::close(port);  // also drops the flock
}

}  // namespace ostrel::platform::linux_serial
