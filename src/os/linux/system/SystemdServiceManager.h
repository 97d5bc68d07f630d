// Tells the service manager how a service stands, through sd_notify.
#pragma once

#include <cstdint>
#include <string>

#include "os/ServiceManager.h"

namespace ostrel::os::linux_service {

// Sends `state` ("READY=1", "STATUS=...", "STOPPING=1", one or more lines) to
// systemd when it started this process as a Type=notify service (NOTIFY_SOCKET
// is set); otherwise does nothing. The result is not checked: a service
// manager that does not listen changes nothing in the run.
void notifyServiceManager(const std::string& state);

// Whether `journalStream`, the value of JOURNAL_STREAM ("<device>:<inode>" in
// decimal, set by systemd for a service whose output goes to the journal; null
// when unset), names the file with `device` and `inode`.
bool journalStreamNames(const char* journalStream, std::uint64_t device, std::uint64_t inode);

// Whether `fd` is the journal's stream: its device and inode are those of JOURNAL_STREAM.
bool isJournalStream(int fd);

class SystemdServiceManager : public ServiceManager {
public:
    void notify(const std::string& state) override { notifyServiceManager(state); }
    bool isJournalStream(int fd) const override { return linux_service::isJournalStream(fd); }
};

}  // namespace ostrel::os::linux_service
