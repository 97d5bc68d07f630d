// The guest's hands on its serial port, linked statically for the virtual machine's
// initramfs. One command a call:
//   wire_lines ldisc DEVICE      CLOCAL set, the PPS line discipline attached; held
//                                until SIGTERM, then the port is given back to N_TTY
//   wire_lines plug WORD DEVICE  asks the host to rewire the plug (loop, dsr, pulled)
//                                and waits until the port's inputs show it
//   wire_lines clocal on|off DEVICE  sets or clears CLOCAL, which the port keeps
//   wire_lines pulse DEVICE N    lowers and raises DTR N times, 100 ms apart
// Exit status 0 when done, 1 with a sentence on stderr otherwise.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr int kPpsLineDiscipline = 18;  // N_PPS
constexpr int kTtyLineDiscipline = 0;   // N_TTY
constexpr int kInputs = TIOCM_CAR | TIOCM_DSR | TIOCM_CTS | TIOCM_RI;

volatile std::sig_atomic_t stopRequested = 0;

int fail(const char* what, const char* device) {
    std::fprintf(stderr, "wire_lines: %s %s: %s\n", what, device, std::strerror(errno));
    return 1;
}

int openPort(const char* device) { return ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }

void sleepMs(long ms) {
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    ::nanosleep(&pause, nullptr);
}

int holdLineDiscipline(const char* device) {
    const int fd = openPort(device);
    if (fd < 0)
        return fail("cannot open", device);
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0)
        return fail("cannot read the settings of", device);
    settings.c_cflag |= CLOCAL;  // a falling DCD is an echo, not a hang-up
    if (::tcsetattr(fd, TCSANOW, &settings) != 0)
        return fail("cannot set CLOCAL on", device);
    int discipline = kPpsLineDiscipline;
    if (::ioctl(fd, TIOCSETD, &discipline) != 0)
        return fail("cannot attach the PPS line discipline to", device);
    struct sigaction onTerm {};
    onTerm.sa_handler = [](int) { stopRequested = 1; };
    ::sigaction(SIGTERM, &onTerm, nullptr);
    std::printf("wire_lines: PPS line discipline on %s\n", device);
    std::fflush(stdout);
    while (stopRequested == 0)
        ::pause();
    discipline = kTtyLineDiscipline;
    ::ioctl(fd, TIOCSETD, &discipline);
    ::close(fd);
    return 0;
}

int expectedInputs(const std::string& wiring) {
    if (wiring == "loop")
        return TIOCM_CAR | TIOCM_DSR | TIOCM_CTS;
    if (wiring == "dsr")
        return TIOCM_DSR | TIOCM_CTS;
    return 0;
}

int rewirePlug(const std::string& wiring, const char* device) {
    if (wiring != "loop" && wiring != "dsr" && wiring != "pulled") {
        std::fprintf(stderr, "wire_lines: no wiring '%s' (loop, dsr, pulled)\n", wiring.c_str());
        return 1;
    }
    const int fd = openPort(device);  // raises DTR and RTS
    if (fd < 0)
        return fail("cannot open", device);
    std::printf("WIRE-PLUG %s\n", wiring.c_str());
    std::fflush(stdout);
    const int expected = expectedInputs(wiring);
    for (int attempt = 0; attempt < 500; ++attempt) {
        int lines = 0;
        if (::ioctl(fd, TIOCMGET, &lines) != 0)
            return fail("cannot read the lines of", device);
        if ((lines & kInputs) == expected) {
            ::close(fd);
            return 0;
        }
        sleepMs(20);
    }
    std::fprintf(stderr, "wire_lines: the plug on %s did not become '%s'\n", device, wiring.c_str());
    ::close(fd);
    return 1;
}

// CLOCAL kept by the port for its next opener: off, a falling DCD hangs the port up.
int setLocal(const std::string& onOrOff, const char* device) {
    const int fd = openPort(device);
    if (fd < 0)
        return fail("cannot open", device);
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0)
        return fail("cannot read the settings of", device);
    if (onOrOff == "on")
        settings.c_cflag |= CLOCAL;
    else
        settings.c_cflag &= ~CLOCAL;
    if (::tcsetattr(fd, TCSANOW, &settings) != 0)
        return fail("cannot set CLOCAL on", device);
    ::close(fd);
    return 0;
}

int pulseDtr(const char* device, int count) {
    const int fd = openPort(device);
    if (fd < 0)
        return fail("cannot open", device);
    const int dtr = TIOCM_DTR;
    for (int pulse = 0; pulse < count; ++pulse) {
        if (::ioctl(fd, TIOCMBIC, &dtr) != 0 || (sleepMs(100), ::ioctl(fd, TIOCMBIS, &dtr) != 0))
            return fail("cannot move DTR of", device);
        sleepMs(100);
    }
    ::close(fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "ldisc" && argc == 3)
        return holdLineDiscipline(argv[2]);
    if (command == "plug" && argc == 4)
        return rewirePlug(argv[2], argv[3]);
    if (command == "clocal" && argc == 4)
        return setLocal(argv[2], argv[3]);
    if (command == "pulse" && argc == 4)
        return pulseDtr(argv[2], std::atoi(argv[3]));
    std::fprintf(
        stderr,
        "usage: wire_lines ldisc DEVICE | plug loop|dsr|pulled DEVICE | clocal on|off DEVICE | pulse DEVICE N\n");
    return 1;
}
