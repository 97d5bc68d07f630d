// sd_notify with the socket left set, so that every notification of the run reaches the manager.
#include "os/linux/system/SystemdServiceManager.h"

#include <systemd/sd-daemon.h>

namespace ostrel::os::linux_service {

void notifyServiceManager(const std::string& state) {
    constexpr int kKeepNotifySocket = 0;  // not unset: READY, STATUS and STOPPING all go the same way
    ::sd_notify(kKeepNotifySocket, state.c_str());
}

}  // namespace ostrel::os::linux_service
