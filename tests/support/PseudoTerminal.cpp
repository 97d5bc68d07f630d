// Pseudo-terminals and an unprivileged opener for the tests.
#include "support/PseudoTerminal.h"

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/linux/serial/SerialPort.h"

namespace ostrel::test {

// Makes a pseudo-terminal pair whose path stays empty if any step fails, and tries a device open
// in a forked child, which hands its errno back as its exit status.
PseudoTerminal::PseudoTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
        if (const char* slave = ::ptsname(master_))
            slavePath_ = slave;
}

PseudoTerminal::~PseudoTerminal() {
    if (master_ >= 0)
        ::close(master_);
}

int refusalForNobody(const std::string& path) {
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups go before the user id, because giving up root first would take away the right to
        // change them.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(255);
        const os::PortOpenResult result = os::linux_serial::openSerialDevice(path);
        os::linux_serial::closeSerialDevice(result.handle);
        ::_exit(result.error);
    }
    int status = 0;
    // 255 is kept for a failed drop; an open refused with EACCES arrives as 13.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace ostrel::test
