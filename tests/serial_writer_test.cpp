// The Linux serial writer on a pseudo-terminal: the speed and raw 8N1 set and
// read back, a shared handle that writes the bytes as they are, and its times.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "os/linux/clock/LinuxUtcClock.h"
#include "os/linux/serial/LinuxSerialWriter.h"
#include "os/linux/serial/SerialPort.h"

namespace ostrel::os::linux_serial {
namespace {

// A pair whose master end the test reads what the writer sent from.
class WriterPty : public testing::Test {
protected:
    void SetUp() override {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        const PortOpenResult opened = openSerialDevice(::ptsname(master_));
        ASSERT_EQ(opened.error, 0);
        port_ = opened.handle;
    }
    void TearDown() override {
        closeSerialDevice(port_);
        ::close(master_);
    }
    // What arrived at the master within a second, up to `bytes`.
    std::string received(std::size_t bytes) const {
        std::string text;
        while (text.size() < bytes) {
            pollfd ready{master_, POLLIN, 0};
            if (::poll(&ready, 1, 1000) != 1)
                break;
            char buffer[256];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    int master_ = -1;
    PortHandle port_ = INVALID_HANDLE_VALUE;
    linux_clock::LinuxUtcClock clock_;
    LinuxSerialWriter writer_{clock_};
};

TEST_F(WriterPty, SetsEachSpeedRaw8N1AndReadsItBack) {
    for (const std::uint32_t baud : {4800u, 9600u, 19200u, 38400u, 57600u, 115200u}) {
        const SpeedResult result = writer_.setSpeed(port_, baud);
        EXPECT_TRUE(result.setTo(baud)) << baud << ": error " << result.error << ", read back " << result.readBack;
        termios settings{};
        ASSERT_EQ(::tcgetattr(port_, &settings), 0);
        EXPECT_EQ(baudOfConstant(::cfgetospeed(&settings)), baud);
        EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8)) << baud;
        EXPECT_EQ(settings.c_oflag & OPOST, 0u) << "no output translation";
        EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), 0u) << "no software flow control";
    }
    for (const std::uint32_t refused : {0u, 12345u, 250000u}) {
        const SpeedResult result = writer_.setSpeed(port_, refused);
        EXPECT_EQ(result.error, EINVAL) << refused;
        EXPECT_FALSE(result.setTo(refused)) << refused;
    }
    EXPECT_EQ(writer_.setSpeed(INVALID_HANDLE_VALUE, 9600).error, EBADF);
}

TEST_F(WriterPty, ASharedHandleWritesTheBytesAsTheyAre) {
    ASSERT_TRUE(writer_.setSpeed(port_, 9600).setTo(9600));
    const PortHandle shared = writer_.share(port_);
    ASSERT_GE(shared, 0);
    EXPECT_NE(shared, port_);
    EXPECT_NE(::fcntl(shared, F_GETFD) & FD_CLOEXEC, 0);
    // CR LF leave as CR LF: a cooked terminal would have sent CR CR LF.
    const std::string message = "$GPZDA,120007.00,02,01,2027,00,00*66\r\n$GPRMC,120007.00,A,,,,,,,020127,,,A*67\r\n";
    const WriteTimes times = writer_.write(shared, message);
    EXPECT_EQ(times.error, 0);
    EXPECT_EQ(times.written, message.size());
    EXPECT_LE(times.started.totalNanoseconds(), times.returned.totalNanoseconds());
    EXPECT_LE(times.returned.totalNanoseconds(), times.drained.totalNanoseconds());
    EXPECT_EQ(received(message.size()), message);

    // Closing the shared handle leaves the port open, and still this program's alone.
    writer_.unshare(shared);
    EXPECT_EQ(openSerialDevice(::ptsname(master_)).error, EBUSY);
    EXPECT_EQ(writer_.write(port_, "x").error, 0);
    EXPECT_EQ(received(1), "x");
    EXPECT_EQ(writer_.write(shared, "x").error, EBADF);
}

}  // namespace
}  // namespace ostrel::os::linux_serial
