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

    // Whether the file descriptor `fd` (1, standard output; 2, standard error) is
    // the stream the service manager connected to its journal, whose lines may
    // then start with their syslog priority ("<4>"). False on a terminal or a pipe.
    virtual bool isJournalStream(int /*fd*/) const { return false; }
};

}  // namespace ostrel::os
