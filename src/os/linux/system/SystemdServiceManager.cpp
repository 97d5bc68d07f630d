// sd_notify with the socket left set, so that every notification of the run reaches the
// manager; the journal's stream told from JOURNAL_STREAM.
#include "os/linux/system/SystemdServiceManager.h"

#include <sys/stat.h>
#include <systemd/sd-daemon.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace ostrel::os::linux_service {

void notifyServiceManager(const std::string& state) {
    constexpr int kKeepNotifySocket = 0;  // not unset: READY, STATUS and STOPPING all go the same way
    ::sd_notify(kKeepNotifySocket, state.c_str());
}

bool journalStreamNames(const char* journalStream, std::uint64_t device, std::uint64_t inode) {
    if (journalStream == nullptr)
        return false;
    const char* const end = journalStream + std::strlen(journalStream);
    std::uint64_t namedDevice = 0;
    std::uint64_t namedInode = 0;
    const auto [colon, deviceError] = std::from_chars(journalStream, end, namedDevice);
    if (deviceError != std::errc() || colon == end || *colon != ':')
        return false;
    const auto [rest, inodeError] = std::from_chars(colon + 1, end, namedInode);
    return inodeError == std::errc() && rest == end && namedDevice == device && namedInode == inode;
}

bool isJournalStream(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && journalStreamNames(std::getenv("JOURNAL_STREAM"), status.st_dev, status.st_ino);
}

}  // namespace ostrel::os::linux_service
