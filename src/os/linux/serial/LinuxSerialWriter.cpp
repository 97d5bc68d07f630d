// Sets a terminal device's speed and writes bytes to it, timed to the drain.
#include "os/linux/serial/LinuxSerialWriter.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace ostrel::os::linux_serial {
namespace {

constexpr std::array<std::pair<std::uint32_t, speed_t>, 19> kSpeeds{{
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
}};

// A full output buffer on a non-blocking port is drained this many times before the write gives up.
constexpr int kFullBufferDrains = 4;

int drain(PortHandle port) {
    while (::tcdrain(port) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

}  // namespace

unsigned speedConstant(std::uint32_t baud) {
    for (const auto& [rate, constant] : kSpeeds) {
        if (rate == baud)
            return constant;
    }
    return 0;
}

std::uint32_t baudOfConstant(unsigned constant) {
    for (const auto& [rate, speed] : kSpeeds) {
        if (speed == constant)
            return rate;
    }
    return 0;
}

SpeedResult LinuxSerialWriter::setSpeed(PortHandle port, std::uint32_t baud) {
    const speed_t speed = speedConstant(baud);
    if (speed == 0)
        return {EINVAL, 0};
    termios settings{};
    if (::tcgetattr(port, &settings) != 0)
        return {errno, 0};
    ::cfmakeraw(&settings);                       // no echo, no line editing, no CR/LF translation, 8 bits, no parity
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);  // no software flow control: XOFF never stops the message
    settings.c_cflag &= ~CSTOPB;                  // one stop bit
    settings.c_cflag &= ~CRTSCTS;                 // no hardware flow control: RTS stays the pulse's, CTS stops nothing
    settings.c_cflag |= CLOCAL | CREAD;           // the modem lines neither hang up nor block the port
    settings.c_cc[VMIN] = 0;                      // reads return what is there
    settings.c_cc[VTIME] = 0;
    if (::cfsetospeed(&settings, speed) != 0 || ::cfsetispeed(&settings, speed) != 0)
        return {errno, 0};
    // TCSANOW: at once. tcsetattr succeeds when any of the changes was made, so the result is read back.
    if (::tcsetattr(port, TCSANOW, &settings) != 0)
        return {errno, 0};
    termios applied{};
    if (::tcgetattr(port, &applied) != 0)
        return {errno, 0};
    const bool format =
        (applied.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS)) == CS8 && (applied.c_oflag & OPOST) == 0;
    if (!format)
        return {EINVAL, baudOfConstant(::cfgetospeed(&applied))};
    const std::uint32_t out = baudOfConstant(::cfgetospeed(&applied));
    const std::uint32_t in = baudOfConstant(::cfgetispeed(&applied));
    // An input speed of 0 means "the same as the output".
    return {0, in == out || ::cfgetispeed(&applied) == B0 ? out : 0};
}

PortHandle LinuxSerialWriter::share(PortHandle port) {
    const int shared = ::fcntl(port, F_DUPFD_CLOEXEC, 0);
    return shared < 0 ? INVALID_HANDLE_VALUE : shared;
}

void LinuxSerialWriter::unshare(PortHandle shared) {
    if (shared >= 0)
        ::close(shared);
}

WriteTimes LinuxSerialWriter::write(PortHandle port, std::string_view bytes) {
    WriteTimes times;
    times.started = clock_.now();
    int drainsLeft = kFullBufferDrains;
    while (times.written < bytes.size()) {
        const ssize_t wrote = ::write(port, bytes.data() + times.written, bytes.size() - times.written);
        if (wrote > 0) {
            times.written += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0 && errno == EAGAIN && drainsLeft-- > 0) {
            if ((times.error = drain(port)) != 0)
                break;
            continue;
        }
        times.error = wrote < 0 ? errno : EIO;
        break;
    }
    times.returned = clock_.now();
    if (times.error == 0)
        times.error = drain(port);
    times.drained = clock_.now();
    return times;
}

}  // namespace ostrel::os::linux_serial
