// A loopback plug on a virtual machine's serial port, preloaded (LD_PRELOAD) into the
// emulator.
//
// The emulator backs the guest's UART with a host pseudo-terminal: it hands each write
// of the UART's modem control register to the terminal as TIOCMSET, and reads the
// UART's modem status back with TIOCMGET. A pty has no modem lines, so both are
// answered here for the terminal that OSTREL_WIRE_PLUG_PTY names: the outputs (DTR,
// RTS) are kept as set, and the inputs follow them as a jumper would, DTR to DCD and
// DSR (pins 4 to 1 and 6), RTS to CTS (pins 7 to 8). Every other call passes through.
//
// The wiring is read at every TIOCMGET from the file that OSTREL_WIRE_PLUG_WIRING
// names (its first word; a missing file is "loop"):
//   loop    DTR to DCD and DSR, RTS to CTS
//   dsr     DTR to DSR only, RTS to CTS; DCD stays low
//   pulled  the plug pulled: every input stays low
// When OSTREL_WIRE_PLUG_RECORD names a file, each change of the outputs is appended to
// it as "<CLOCK_REALTIME ns> <TIOCM_* mask of DTR and RTS>".
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using IoctlFunction = int (*)(int, unsigned long, ...);

constexpr int kOutputs = TIOCM_DTR | TIOCM_RTS;

std::atomic<int> outputs{0};

IoctlFunction realIoctl() {
    static const auto real = reinterpret_cast<IoctlFunction>(::dlsym(RTLD_NEXT, "ioctl"));
    return real;
}

// Whether `fd` is the plugged terminal: the same device as the path named.
bool isPluggedTerminal(int fd) {
    static const dev_t plugged = [] {
        const char* path = std::getenv("OSTREL_WIRE_PLUG_PTY");
        struct stat status {};
        return path != nullptr && ::stat(path, &status) == 0 && S_ISCHR(status.st_mode) ? status.st_rdev : dev_t{0};
    }();
    struct stat status {};
    return plugged != 0 && ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == plugged;
}

enum class Wiring { Loop, DsrOnly, Pulled };

Wiring currentWiring() {
    const char* path = std::getenv("OSTREL_WIRE_PLUG_WIRING");
    if (path == nullptr || path[0] == '\0')
        return Wiring::Loop;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Wiring::Loop;
    char word[16] = {};
    const ssize_t length = ::read(fd, word, sizeof word - 1);
    ::close(fd);
    if (length > 0 && std::strncmp(word, "pulled", 6) == 0)
        return Wiring::Pulled;
    if (length > 0 && std::strncmp(word, "dsr", 3) == 0)
        return Wiring::DsrOnly;
    return Wiring::Loop;
}

// The lines as the UART would see them through the plug.
int linesSeen() {
    const int out = outputs.load();
    int lines = out;
    switch (currentWiring()) {
        case Wiring::Loop:
            lines |= (out & TIOCM_DTR ? TIOCM_CAR | TIOCM_DSR : 0) | (out & TIOCM_RTS ? TIOCM_CTS : 0);
            break;
        case Wiring::DsrOnly:
            lines |= (out & TIOCM_DTR ? TIOCM_DSR : 0) | (out & TIOCM_RTS ? TIOCM_CTS : 0);
            break;
        case Wiring::Pulled:
            break;
    }
    return lines;
}

void recordOutputs(int lines) {
    static const int record = [] {
        const char* path = std::getenv("OSTREL_WIRE_PLUG_RECORD");
        return path != nullptr && path[0] != '\0' ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    if (record < 0)
        return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "%lld%09ld %d\n", static_cast<long long>(now.tv_sec), now.tv_nsec, lines);
    if (length > 0)
        (void)!::write(record, line, static_cast<std::size_t>(length));
}

void setOutputs(int lines) {
    const int before = outputs.exchange(lines & kOutputs);
    if (before != (lines & kOutputs))
        recordOutputs(lines & kOutputs);
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);

    const bool modemRequest = request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC || request == TIOCMGET;
    if (!modemRequest || !isPluggedTerminal(fd))
        return realIoctl()(fd, request, argument);
    int* lines = static_cast<int*>(argument);
    if (lines == nullptr) {
        errno = EFAULT;
        return -1;
    }
    if (request == TIOCMGET)
        *lines = linesSeen();
    else if (request == TIOCMSET)
        setOutputs(*lines);
    else if (request == TIOCMBIS)
        setOutputs(outputs.load() | *lines);
    else
        setOutputs(outputs.load() & ~*lines);
    return 0;
}
