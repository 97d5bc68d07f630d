// Port names map to device paths, and a terminal device is held by one opener at a time.
#include "os/linux/serial/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

namespace ostrel::os::linux_serial {
namespace {

// Checks how a typed port name becomes a device path, then opens real paths to see which ones are
// accepted as serial ports. Plain files, folders, a FIFO and the null device are created or named
// to be refused, each with its own error code and without being altered. A pseudo-terminal plays
// the device that does open, to check exclusive use, release on close and the effect on the
// controlling terminal. Tests that need a session of their own fork a child, which reports its
// result through its exit code.
struct PortNameCase {
    const char* name;
    std::string portName;
    std::string devicePath;
};

class DevicePathForPort : public testing::TestWithParam<PortNameCase> {};

TEST_P(DevicePathForPort, MapsTheNameAsTyped) {
    EXPECT_EQ(devicePathForPort(GetParam().portName), GetParam().devicePath);
}

// COM followed by a number from 1 up maps to the ttyS device one lower, so COM12 gives
// /dev/ttyS11. COM0 has no device below it and is treated as a plain name, as is a number too
// large for 32 bits. Other names go under /dev/ exactly as typed, a path starting with a slash
// stays as it is, and an empty name gives an empty path.
INSTANTIATE_TEST_SUITE_P(Names, DevicePathForPort,
                         testing::Values(PortNameCase{"EmptyIsNoPort", "", ""},
                                         PortNameCase{"Com1IsTheFirstTtyS", "COM1", "/dev/ttyS0"},
                                         PortNameCase{"Com4", "COM4", "/dev/ttyS3"},
                                         PortNameCase{"TwoDigitCom", "COM12", "/dev/ttyS11"},
                                         PortNameCase{"ComZeroIsAName", "COM0", "/dev/COM0"},
                                         PortNameCase{"LowerCaseComIsAName", "com4", "/dev/com4"},
                                         PortNameCase{"TrailingSpaceIsKept", "COM4 ", "/dev/COM4 "},
                                         PortNameCase{"LeadingSpaceIsKept", " COM4", "/dev/ COM4"},
                                         PortNameCase{"ComWithoutNumberIsAName", "COMx", "/dev/COMx"},
                                         PortNameCase{"SignedComIsAName", "COM+4", "/dev/COM+4"},
                                         PortNameCase{"ComNumberWiderThan32BitsIsAName", "COM99999999999999999999",
                                                      "/dev/COM99999999999999999999"},
                                         PortNameCase{"AbsolutePathIsUsedAsIs", "/dev/ttyUSB1", "/dev/ttyUSB1"},
                                         PortNameCase{"DeviceNameGoesUnderDev", "ttyUSB0", "/dev/ttyUSB0"},
                                         PortNameCase{"SubfolderNameGoesUnderDev", "pts/3", "/dev/pts/3"}),
                         [](const testing::TestParamInfo<PortNameCase>& info) { return std::string(info.param.name); });

// Closes the port however the test ends.
struct HeldPort {
    explicit HeldPort(const std::string& path) : result(openSerialDevice(path)) {}
    // Runs after a refused open too, when the handle is INVALID_HANDLE_VALUE.
    ~HeldPort() { closeSerialDevice(result.handle); }
    // A copy would close the same descriptor a second time, by when the number might belong to
    // another file.
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    bool isOpen() const { return result.handle != INVALID_HANDLE_VALUE; }
    PortHandle handle() const { return result.handle; }
    PortOpenResult result;
};

// Names that are no serial port, with a FIFO that a reader is waiting on: opening the
// FIFO for writing, even for an instant, would hand that reader an end of file.
class RefusedPortName : public testing::TestWithParam<std::tuple<const char*, std::string, int>> {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so from here on the string holds the
        // real folder name.
        ASSERT_NE(::mkdtemp(folder_.data()), nullptr);
        const std::string file = folder_ + "/plain";
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_EQ(::mkdir((folder_ + "/folder").c_str(), 0755), 0);
        ASSERT_EQ(::mkfifo((folder_ + "/fifo").c_str(), 0600), 0);
        // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer, and the test
        // would hang here.
        fifoReader_ = ::open((folder_ + "/fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fifoReader_, 0);
    }
    void TearDown() override {
        // Still -1 if the setup stopped before the FIFO was opened.
        if (fifoReader_ >= 0)
            ::close(fifoReader_);
        // The entries go first because rmdir removes only empty folders.
        for (const char* name : {"/plain", "/fifo"})
            ::unlink((folder_ + name).c_str());
        ::rmdir((folder_ + "/folder").c_str());
        ::rmdir(folder_.c_str());
    }
    // A writer that came and went shows as a hang-up to the reader.
    bool fifoReaderReleased() const {
        // A timeout of zero makes this a check, not a wait. poll reports a hang-up even though
        // only POLLIN is asked for, and it stays silent as long as no writer has ever opened the
        // FIFO.
        pollfd reader{fifoReader_, POLLIN, 0};
        return ::poll(&reader, 1, 0) != 0;
    }

    std::string folder_ = "/tmp/serial_port_test.XXXXXX";
    int fifoReader_ = -1;
};

TEST_P(RefusedPortName, IsRefusedForItsReason) {
    const auto& [name, portName, expectedError] = GetParam();
    std::string typed = portName;
    // The folder's name is not known when the table is built, so rows carry a marker of 8
    // characters that is replaced here.
    if (const std::size_t mark = typed.find("{folder}"); mark != std::string::npos)
        typed.replace(mark, 8, folder_);
    // Goes through the name mapping as a typed name would, which is how "tty" becomes /dev/tty.
    const std::string devicePath = devicePathForPort(typed);

    const HeldPort port(devicePath);

    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.result.error, expectedError) << devicePath << ": " << std::strerror(port.result.error);
    EXPECT_FALSE(fifoReaderReleased()) << "the FIFO was opened";
}

// The error tells the cases apart: something that exists but is no serial port gives ENOTTY, a
// path that is not there gives ENOENT, and a path that runs through a plain file gives ENOTDIR.
// The empty name maps to an empty path, which also counts as not there.
INSTANTIATE_TEST_SUITE_P(Names, RefusedPortName,
                         testing::Values(std::make_tuple("ControllingTerminalAlias", "tty", ENOTTY),
                                         std::make_tuple("FifoWithAWaitingReader", "{folder}/fifo", ENOTTY),
                                         std::make_tuple("RegularFile", "{folder}/plain", ENOTTY),
                                         std::make_tuple("Folder", "{folder}/folder", ENOTTY),
                                         std::make_tuple("NullDevice", "/dev/null", ENOTTY),
                                         std::make_tuple("MissingPath", "{folder}/ttyMissing", ENOENT),
                                         std::make_tuple("PathThroughAFile", "{folder}/plain/ttyS0", ENOTDIR),
                                         std::make_tuple("EmptyName", "", ENOENT)),
                         [](const auto& info) { return std::string(std::get<0>(info.param)); });

TEST(OpenSerialDevice, NeitherCreatesNorAltersAPlainPath) {
    char folderTemplate[] = "/tmp/serial_port_test.XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string missing = folder + "/ttyMissing";
    const std::string plainFile = folder + "/ttyFile";
    const std::string content = "kept as it is\n";
    std::FILE* file = std::fopen(plainFile.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(content.c_str(), file);
    std::fclose(file);

    // Each temporary closes its port at the end of its own statement, before the files are
    // examined.
    EXPECT_FALSE(HeldPort(missing).isOpen());
    EXPECT_FALSE(HeldPort(plainFile).isOpen());

    struct stat status {};
    EXPECT_NE(::stat(missing.c_str(), &status), 0) << "the missing path was created";
    ASSERT_EQ(::stat(plainFile.c_str(), &status), 0);
    // An open that truncated the file would leave 0 bytes instead of the 14 written above.
    EXPECT_EQ(status.st_size, static_cast<off_t>(content.size()));
    ::unlink(plainFile.c_str());
    ::rmdir(folder.c_str());
}

// The slave side of a fresh pseudo-terminal stands in for a serial device.
class PseudoTerminal : public testing::Test {
protected:
    void SetUp() override {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master_, 0);
        // The slave side cannot be opened until access has been granted and the pair unlocked, so
        // both calls come before its name is handed out.
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        const char* slave = ::ptsname(master_);
        ASSERT_NE(slave, nullptr);
        // Copied at once, because ptsname returns a buffer that a later call may overwrite.
        slavePath_ = slave;
    }
    void TearDown() override {
        // The master stays open for the whole test; closing it hangs up the slave side.
        if (master_ >= 0) {
            ::close(master_);
        }
    }

    int master_ = -1;
    std::string slavePath_;
};

TEST_F(PseudoTerminal, OpensCloseOnExecAndRefusesDtrChanges) {
    const HeldPort port(slavePath_);
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(port.result.error, 0);
    // Close-on-exec keeps a program started later from inheriting the descriptor and holding the
    // port.
    EXPECT_NE(::fcntl(port.handle(), F_GETFD) & FD_CLOEXEC, 0);
    // A pseudo-terminal has no modem lines: this is how a port that takes no DTR change looks.
    EXPECT_FALSE(setDtrLine(port.handle(), true));
    EXPECT_FALSE(setDtrLine(port.handle(), false));
}

TEST_F(PseudoTerminal, IsHeldByOneOpenerUntilClosed) {
    {
        const HeldPort first(slavePath_);
        ASSERT_TRUE(first.isOpen());
        // Starts at the value that would fail the test, so a flag that was never filled in cannot
        // pass.
        int exclusive = 0;
        ASSERT_EQ(::ioctl(first.handle(), TIOCGEXCL, &exclusive), 0);
        EXPECT_NE(exclusive, 0) << "other users would still be let in";
        // Opened from the same process as the first, so the refusal must not depend on the two
        // openers being different processes.
        const HeldPort second(slavePath_);
        EXPECT_FALSE(second.isOpen());
        EXPECT_EQ(second.result.error, EBUSY);
    }
    {
        const HeldPort again(slavePath_);
        // The first port was closed by the end of the block above, so the same path must open
        // again.
        ASSERT_TRUE(again.isOpen());
    }

    // Exclusive mode is off again once closed; the kernel enforces it only on users other
    // than root, so it is read back instead of tried.
    const int plain = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(plain, 0);
    // Starts at 1 for the same reason as before: only a real answer from the kernel can turn it to
    // 0.
    int exclusive = 1;
    EXPECT_EQ(::ioctl(plain, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    ::close(plain);
}

TEST_F(PseudoTerminal, DoesNotBecomeTheControllingTerminal) {
    // A session leader without a terminal would take the first one it opens.
    const pid_t child = ::fork();
    // From here the child leaves only through _exit, so it never runs the fixture's teardown or
    // the remaining tests.
    ASSERT_GE(child, 0);
    if (child == 0) {
        // setsid fails for a process group leader; a freshly forked child is not one, which is why
        // the test forks first.
        if (::setsid() < 0) {
            ::_exit(2);
        }
        // Kept as a bare handle: _exit runs no destructors, and the kernel closes the descriptor
        // when the child ends.
        const PortHandle port = openSerialDevice(slavePath_).handle;
        if (port == INVALID_HANDLE_VALUE) {
            ::_exit(3);
        }
        // Only a controlling terminal reports the session it belongs to.
        pid_t session = 0;
        const bool isControllingTerminal = ::ioctl(port, TIOCGSID, &session) == 0;
        ::_exit(isControllingTerminal ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: became the controlling terminal, 2/3: setup failed";
}

// The terminal a program runs in is never taken for a port, by its own name or by /dev/tty.
TEST_F(PseudoTerminal, TheOwnTerminalIsRefused) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A session leader without a terminal takes the first one it opens without O_NOCTTY.
        if (::setsid() < 0 || ::open(slavePath_.c_str(), O_RDWR | O_CLOEXEC) < 0) {
            ::_exit(2);
        }
        // The slave opened above is now the child's controlling terminal and is left open, so both
        // names refer to the terminal the child runs in.
        const PortOpenResult byName = openSerialDevice(slavePath_);
        const PortOpenResult byAlias = openSerialDevice("/dev/tty");
        // The reason is checked along with the refusal: ENOTTY says "not a port", whereas EBUSY
        // would mean it was merely in use.
        const bool refused = byName.handle == INVALID_HANDLE_VALUE && byName.error == ENOTTY &&
                             byAlias.handle == INVALID_HANDLE_VALUE && byAlias.error == ENOTTY;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the own terminal was opened, 2: setup failed";
}

}  // namespace
}  // namespace ostrel::os::linux_serial
