// Tells the service manager how a service stands, through sd_notify.
#pragma once

#include <string>

#include "os/ServiceManager.h"

namespace ostrel::os::linux_service {

// Sends `state` ("READY=1", "STATUS=...", "STOPPING=1", one or more lines) to
// systemd when it started this process as a Type=notify service (NOTIFY_SOCKET
// is set); otherwise does nothing. The result is not checked: a service
// manager that does not listen changes nothing in the run.
void notifyServiceManager(const std::string& state);

class SystemdServiceManager : public ServiceManager {
public:
    void notify(const std::string& state) override { notifyServiceManager(state); }
};

}  // namespace ostrel::os::linux_service
