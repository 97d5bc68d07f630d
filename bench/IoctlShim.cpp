// An ioctl() in front of the C library's, preloaded into the wire phase: it
// stamps the DTR calls on the real-time clock at entry and return, answers for
// a device that has no modem lines, and can keep warming probes out of the kernel.
#include <dlfcn.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "bench/IoctlShimControl.h"

using ostrel::bench::DtrCall;
using ostrel::bench::IoctlShimControl;

namespace {

using IoctlFunction = int (*)(int, unsigned long, ...);

IoctlShimControl control;
IoctlFunction realIoctl = nullptr;

IoctlFunction nextIoctl() {
    if (!realIoctl)
        realIoctl = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
    return realIoctl;
}

// Resolved and touched at load, so that the first pulse neither looks up a symbol nor faults a page.
[[gnu::constructor]] void prepare() {
    nextIoctl();
    std::memset(static_cast<void*>(control.calls), 0, sizeof control.calls);
    std::memset(static_cast<void*>(control.probeTimes), 0, sizeof control.probeTimes);
}

bool isDtrChange(unsigned long request, const void* argument) {
    return (request == TIOCMBIC || request == TIOCMBIS) && argument && *static_cast<const int*>(argument) == TIOCM_DTR;
}

bool isWatched(int fd) {
    const int watched = control.watchedFd.load(std::memory_order_relaxed);
    return watched < 0 || fd == watched;
}

void record(const timespec& entered, const timespec& returned, bool asserted) {
    const std::size_t index = control.count.load(std::memory_order_relaxed);
    if (index >= IoctlShimControl::kCapacity) {
        control.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    control.calls[index] = {entered, returned, asserted};
    control.count.store(index + 1, std::memory_order_release);
}

void recordProbe() {
    if (!control.recording.load(std::memory_order_relaxed))
        return;
    const std::size_t index = control.probeCount.load(std::memory_order_relaxed);
    if (index >= IoctlShimControl::kProbeCapacity)
        return;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    control.probeTimes[index] = ostrel::bench::nanosecondsOf(now);
    control.probeCount.store(index + 1, std::memory_order_release);
}

// The real call, so the kernel's path for the request runs whether or not the device takes it.
int dtrChange(int fd, unsigned long request, void* argument) {
    const int savedErrno = errno;
    timespec entered;
    clock_gettime(CLOCK_REALTIME, &entered);
    int result = nextIoctl()(fd, request, argument);
    timespec returned;
    clock_gettime(CLOCK_REALTIME, &returned);
    const int error = result == 0 ? 0 : errno;

    control.dtrCalls.fetch_add(1, std::memory_order_relaxed);
    const bool up = request == TIOCMBIS;
    if (control.dtrUp.exchange(up, std::memory_order_relaxed) == up)
        control.restCalls.fetch_add(1, std::memory_order_relaxed);  // no edge on the wire
    else if (control.recording.load(std::memory_order_relaxed))
        record(entered, returned, up);
    if (result != 0 && (error == ENOTTY || error == EINVAL)) {
        control.refusedAnswered.fetch_add(1, std::memory_order_relaxed);
        result = 0;
        errno = savedErrno;
    }
    return result;
}

}  // namespace

extern "C" IoctlShimControl* ostrel_ioctl_shim_control() { return &control; }

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);

    if (isDtrChange(request, argument) && isWatched(fd))
        return dtrChange(fd, request, argument);
    if (request == TIOCMGET && fd == control.watchedFd.load(std::memory_order_relaxed)) {
        recordProbe();
        if (control.dropProbes.load(std::memory_order_relaxed)) {
            control.probesDropped.fetch_add(1, std::memory_order_relaxed);
            *static_cast<int*>(argument) = TIOCM_DTR;
            return 0;
        }
        control.probesForwarded.fetch_add(1, std::memory_order_relaxed);
    }
    return nextIoctl()(fd, request, argument);
}
