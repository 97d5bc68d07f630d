// The DTR switch is inline: it stands directly in front of the second edge.
#pragma once

#include <sys/ioctl.h>

namespace ostrel::os::linux_serial {

inline bool setDtrLine(PortHandle port, bool asserted) {
    const int dtr = TIOCM_DTR;
    return ::ioctl(port, asserted ? TIOCMBIS : TIOCMBIC, &dtr) == 0;
}

}  // namespace ostrel::os::linux_serial
