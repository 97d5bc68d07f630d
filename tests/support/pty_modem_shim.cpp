// Modem lines for pseudo-terminals, preloaded (LD_PRELOAD) into a program under test.
//
// A pty slave has no modem lines: the kernel refuses TIOCMBIS, TIOCMBIC and
// TIOCMGET on it, so a program that drives DTR cannot run on one. This library
// stands in front of ioctl(): those three requests on a pty slave go to the kernel
// first, and where it refuses them with ENOTTY or EINVAL they succeed against lines
// kept here, per process (DTR and RTS up at the start). Every other call passes
// through untouched.
//
// To simulate a pulled adapter: while the file that OSTREL_TEST_UNPLUG_FLAG names
// exists, TIOCMBIS and TIOCMBIC on a pty slave fail with EIO.
//
// To see the wire as a scope would: when OSTREL_TEST_WIRE_RECORD names a file, each
// TIOCMBIS or TIOCMBIC on a pty slave that succeeds is appended to it as one line,
// "<CLOCK_REALTIME ns at its return> set|clear <lines>", the lines a TIOCM_* mask.
// A call that leaves the lines where they were moves nothing on the wire and is
// not written.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using IoctlFunction = int (*)(int, unsigned long, ...);

// The majors of UNIX98 pty slaves (/dev/pts/N): 136 to 143.
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;

std::atomic<int> modemLines{TIOCM_DTR | TIOCM_RTS};

IoctlFunction realIoctl() {
    static const auto real = reinterpret_cast<IoctlFunction>(::dlsym(RTLD_NEXT, "ioctl"));
    return real;
}

bool isPtySlave(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    const unsigned major = ::major(status.st_rdev);
    return major >= kFirstPtySlaveMajor && major <= kLastPtySlaveMajor;
}

bool unplugged() {
    const char* flag = std::getenv("OSTREL_TEST_UNPLUG_FLAG");
    return flag != nullptr && flag[0] != '\0' && ::access(flag, F_OK) == 0;
}

// The request, answered from the lines kept here. @return 0, or -1 with errno
// set; `moved` tells whether a line changed.
int answerModemRequest(unsigned long request, int* lines, bool& moved) {
    moved = false;
    if (lines == nullptr) {
        errno = EFAULT;
        return -1;
    }
    if (request == TIOCMGET) {
        *lines = modemLines.load();
    } else {
        const int before = request == TIOCMBIS ? modemLines.fetch_or(*lines) : modemLines.fetch_and(~*lines);
        const int after = request == TIOCMBIS ? before | *lines : before & ~*lines;
        moved = after != before;
    }
    return 0;
}

// The wire record, or -1: opened at load, so that the first change neither reads
// the environment nor waits on a guard, and costs what every later one does.
int record = -1;

[[gnu::constructor]] void openRecord() {
    const char* path = std::getenv("OSTREL_TEST_WIRE_RECORD");
    if (path != nullptr && path[0] != '\0')
        record = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// Appends the change to the wire record, when there is one.
void recordChange(unsigned long request, const int* lines) {
    if (record < 0 || lines == nullptr)
        return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char line[80];
    const int length = std::snprintf(line, sizeof line, "%lld%09ld %s %d\n", static_cast<long long>(now.tv_sec),
                                     now.tv_nsec, request == TIOCMBIS ? "set" : "clear", *lines);
    if (length > 0)
        (void)!::write(record, line, static_cast<std::size_t>(length));
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);

    const bool modemRequest = request == TIOCMBIS || request == TIOCMBIC || request == TIOCMGET;
    if (!modemRequest || !isPtySlave(fd))
        return realIoctl()(fd, request, argument);
    if (request != TIOCMGET && unplugged()) {
        errno = EIO;
        return -1;
    }
    int result = realIoctl()(fd, request, argument);
    bool moved = true;  // a line the kernel itself keeps is written as the call was made
    if (result != 0 && (errno == ENOTTY || errno == EINVAL))
        result = answerModemRequest(request, static_cast<int*>(argument), moved);
    if (result == 0 && request != TIOCMGET && moved)
        recordChange(request, static_cast<const int*>(argument));
    return result;
}
