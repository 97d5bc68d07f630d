// The line switch is inline: it stands directly in front of the second edge.
#pragma once

#include <sys/ioctl.h>

namespace ostrel::os::linux_serial {

inline bool setModemLines(PortHandle port, int tiocmBits, bool asserted) {
    return ::ioctl(port, asserted ? TIOCMBIS : TIOCMBIC, &tiocmBits) == 0;
}

inline bool setDtrLine(PortHandle port, bool asserted) { return setModemLines(port, TIOCM_DTR, asserted); }

}  // namespace ostrel::os::linux_serial
