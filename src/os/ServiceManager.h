// The service manager that may have started this process.
#pragma once

#include <string>

namespace ostrel::os {

class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    // Sends `state` ("READY=1", "STATUS=...", "STOPPING=1", one or more lines)
    // when a service manager listens; otherwise does nothing. Never fails the run.
    virtual void notify(const std::string& state) = 0;
};

}  // namespace ostrel::os
