// Tells the service manager how a service stands, through sd_notify.
#pragma once

#include <string>

namespace ostrel::platform::linux_service {

// Sends `state` ("READY=1", "STATUS=...", "STOPPING=1", one or more lines) to
// systemd when it started this process as a Type=notify service (NOTIFY_SOCKET
// is set); otherwise does nothing. The result is not checked: a service
// manager that does not listen changes nothing in the run.
void notifyServiceManager(const std::string& state);

}  // namespace ostrel::platform::linux_service
