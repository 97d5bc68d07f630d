// Linux serial devices: port names to device paths, and opening a device for this program alone.
#include "os/linux/serial/SerialPort.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrel::os::linux_serial {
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
    const auto [parsedEnd, error] = std::from_chars(portName.data() + COM_PREFIX.size(), digitsEnd, number);
    if (error != std::errc{} || parsedEnd != digitsEnd || number == 0) {
        return std::nullopt;
    }
    return number;
}

// The device number of this process's controlling terminal, if it has one. /dev/tty
// stands for that terminal; TIOCGDEV tells which device is behind it.
std::optional<dev_t> controllingTerminalDevice() {
    const int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;  // ENXIO: no controlling terminal
    }
    unsigned int device = 0;
    const bool known = ::ioctl(fd, TIOCGDEV, &device) == 0;
    ::close(fd);
    return known ? std::optional<dev_t>(static_cast<dev_t>(device)) : std::nullopt;
}

// 0 when `status` describes a device that may be a serial port, else ENOTTY: anything
// that is not a character device (a FIFO would hand its data to whoever opens it), and
// the terminal this program was started from, by either of its names.
int refusalOf(const struct stat& status) {
    if (!S_ISCHR(status.st_mode)) {
        return ENOTTY;
    }
    constexpr unsigned TTYAUX_MAJOR = 5;  // /dev/tty is device 5:0
    if (::major(status.st_rdev) == TTYAUX_MAJOR && ::minor(status.st_rdev) == 0) {
        return ENOTTY;
    }
    if (const auto ownTerminal = controllingTerminalDevice(); ownTerminal && *ownTerminal == status.st_rdev) {
        return ENOTTY;
    }
    return 0;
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

namespace {

// The line's control flags as the run needs them, the rest left as they were.
// @return 0, or the errno of the call that failed.
int setLocal(int fd) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0)
        return errno;
    settings.c_cflag |= CLOCAL;  // DCD is an input like the others: its fall hangs nothing up
    return ::tcsetattr(fd, TCSANOW, &settings) == 0 ? 0 : errno;
}

}  // namespace

PortOpenResult openSerialDevice(const std::string& devicePath) {
    if (devicePath.empty()) {
        return {INVALID_HANDLE_VALUE, ENOENT};
    }
    // Looked at before opening: opening is itself an action on a FIFO or some devices.
    struct stat status {};
    if (::stat(devicePath.c_str(), &status) != 0) {
        return {INVALID_HANDLE_VALUE, errno};
    }
    if (const int refusal = refusalOf(status); refusal != 0) {
        return {INVALID_HANDLE_VALUE, refusal};
    }
    const int fd = ::open(devicePath.c_str(),
                          O_RDWR             // read-write, as a terminal line is opened for use
                              | O_NOCTTY     // never becomes this process's controlling terminal
                              | O_NONBLOCK   // returns at once instead of waiting for carrier detect
                              | O_CLOEXEC);  // not inherited by programs this process starts
    if (fd < 0) {
        return {INVALID_HANDLE_VALUE, errno};
    }
    int error = 0;
    if (::fstat(fd, &status) != 0) {
        error = errno;
    } else if (const int refusal = refusalOf(status); refusal != 0) {
        error = refusal;  // the path was swapped for something else after the check above
    } else if (::isatty(fd) != 1) {
        error = ENOTTY;  // a terminal device: only those have a DTR line
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Exclusive advisory lock, refused at once if held.
        error = errno == EWOULDBLOCK ? EBUSY : errno;
    } else if (const int local = setLocal(fd); local != 0) {
        error = local;
    } else if (::ioctl(fd, TIOCEXCL) != 0) {
        // tty exclusive mode: further open() gets EBUSY (root excepted). Last, so that no
        // refusal above leaves it set.
        error = errno;
    }
    if (error != 0) {
        ::close(fd);
        return {INVALID_HANDLE_VALUE, error};
    }
    return {fd, 0};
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

}  // namespace ostrel::os::linux_serial
