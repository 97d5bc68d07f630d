// CLOCAL on an open port: set, a falling DCD no longer hangs the port up.
#pragma once

#include <termios.h>

#include <cerrno>

#include "os/PortHandle.h"

namespace ostrel::os::linux_serial {

// @return whether CLOCAL is set, or nothing read: false and `error` set.
inline bool localModeOf(PortHandle port, int& error) {
    termios settings{};
    error = ::tcgetattr(port, &settings) == 0 ? 0 : errno;
    return error == 0 && (settings.c_cflag & CLOCAL) != 0;
}

// Sets or clears CLOCAL. @return 0, or the errno of the call that failed.
inline int setLocalMode(PortHandle port, bool on) {
    termios settings{};
    if (::tcgetattr(port, &settings) != 0)
        return errno;
    if (on)
        settings.c_cflag |= CLOCAL;
    else
        settings.c_cflag &= ~tcflag_t{CLOCAL};
    return ::tcsetattr(port, TCSANOW, &settings) == 0 ? 0 : errno;
}

}  // namespace ostrel::os::linux_serial
