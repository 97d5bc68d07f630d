// Holds /dev/cpu_dma_latency at 0 by keeping it open with a 0 written to it.
#include "os/linux/scheduling/DmaLatencyLimit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace ostrel::os::linux_priority {

int DmaLatencyLimit::hold() {
    if (fd_ >= 0)
        return 0;
    const int fd = ::open(devicePath_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // The kernel takes the value as binary, 4 bytes, in µs; the request lasts until the close.
    const std::int32_t zero = 0;
    if (::write(fd, &zero, sizeof zero) != static_cast<ssize_t>(sizeof zero)) {
        const int error = errno != 0 ? errno : EIO;
        ::close(fd);
        return error;
    }
    fd_ = fd;
    return 0;
}

void DmaLatencyLimit::release() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
}

}  // namespace ostrel::os::linux_priority
