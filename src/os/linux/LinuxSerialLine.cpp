// Opening, pulsing and probing a terminal device.
#include "os/linux/LinuxSerialLine.h"

#include <sys/ioctl.h>

#include <cerrno>

#include "os/linux/SerialPort.h"

namespace ostrel::os::linux_serial {

// Turns a port name into a device path and passes each operation on to the helpers of
// SerialPort.h. The handle that an open returns is what the later calls work on, and the line
// calls report 0 or an errno value.
std::string LinuxSerialLine::devicePath(const std::string& portName) const { return devicePathForPort(portName); }

PortOpenResult LinuxSerialLine::open(const std::string& portName) {
    return openSerialDevice(devicePathForPort(portName));
}

PortOpenResult LinuxSerialLine::openAndAssert(const std::string& portName) {
    const PortOpenResult opened = openSerialDevice(devicePathForPort(portName));
    if (opened.handle == INVALID_HANDLE_VALUE)
        return opened;
    if (!setDtrLine(opened.handle, true)) {
        // Saved before the close, which may overwrite errno.
        const int error = errno;
        closeSerialDevice(opened.handle);
        return {INVALID_HANDLE_VALUE, error};
    }
    return opened;
}

int LinuxSerialLine::lowerDtr(PortHandle port) { return setDtrLine(port, false) ? 0 : errno; }

int LinuxSerialLine::raiseDtr(PortHandle port) { return setDtrLine(port, true) ? 0 : errno; }

// Only whether TIOCMGET succeeds matters; the line states it reads are dropped.
int LinuxSerialLine::probeLines(PortHandle port) {
    int lines = 0;
    return ::ioctl(port, TIOCMGET, &lines) == 0 ? 0 : errno;
}

void LinuxSerialLine::close(PortHandle port) { closeSerialDevice(port); }

}  // namespace ostrel::os::linux_serial
