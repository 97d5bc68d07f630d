// Opening, pulsing and probing a terminal device.
#include "os/linux/serial/LinuxSerialLine.h"

#include <sys/ioctl.h>

#include <cerrno>

#include "os/linux/serial/SerialPort.h"

namespace ostrel::os::linux_serial {

std::string LinuxSerialLine::devicePath(const std::string& portName) const { return devicePathForPort(portName); }

PortOpenResult LinuxSerialLine::open(const std::string& portName) {
    // The result goes back untouched, so the caller gets either a descriptor it must later hand to
    // close() or INVALID_HANDLE_VALUE with an errno.
    return openSerialDevice(devicePathForPort(portName));
}

// Hands out a port only with DTR already asserted. If the line cannot be raised, the device is
// closed again, so neither the lock nor exclusive mode outlasts the failed call.
PortOpenResult LinuxSerialLine::openAndAssert(const std::string& portName) {
    const PortOpenResult opened = openSerialDevice(devicePathForPort(portName));
    if (opened.handle == INVALID_HANDLE_VALUE)
        return opened;
    if (!setDtrLine(opened.handle, true)) {
        // Saved first, because the ioctl and close inside closeSerialDevice may overwrite errno.
        const int error = errno;
        closeSerialDevice(opened.handle);
        return {INVALID_HANDLE_VALUE, error};
    }
    return opened;
}

namespace {

int modemBits(ModemLines lines) {
    switch (lines) {
        case ModemLines::Dtr:
            return TIOCM_DTR;
        case ModemLines::Rts:
            return TIOCM_RTS;
        case ModemLines::DtrAndRts:
            return TIOCM_DTR | TIOCM_RTS;
    }
    // Reached only by a value outside the three enumerators, which is then treated as DTR.
    return TIOCM_DTR;
}

}  // namespace

int LinuxSerialLine::assertLines(PortHandle port, ModemLines lines) {
    return setModemLines(port, modemBits(lines), true) ? 0 : errno;
}

int LinuxSerialLine::deassertLines(PortHandle port, ModemLines lines) {
    return setModemLines(port, modemBits(lines), false) ? 0 : errno;
}

int LinuxSerialLine::probeLines(PortHandle port) {
    int lines = 0;
    // The bits read are dropped; what counts is whether the driver still answers, as 0 or an
    // errno.
    return ::ioctl(port, TIOCMGET, &lines) == 0 ? 0 : errno;
}

void LinuxSerialLine::close(PortHandle port) { closeSerialDevice(port); }

}  // namespace ostrel::os::linux_serial
