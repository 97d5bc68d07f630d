// Why a port cannot be used, from the kernel's refusal on real objects to the user's words.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "os/linux/serial/SerialPort.h"
#include "status/PortFailureText.h"
#include "support/PseudoTerminal.h"

using namespace ostrel::status;

namespace ostrel {
namespace {

using os::INVALID_HANDLE_VALUE;
using os::PortOpenResult;
using os::linux_serial::closeSerialDevice;
using os::linux_serial::openSerialDevice;
using test::PseudoTerminal;
using test::refusalForNobody;

// Shared by the EACCES and EPERM rows and by the DeviceOfAnotherUser case, so both suites expect
// the same words. The full stop is part of the expected text.
const std::string kNotAllowed = "not allowed for this user.";

// ---- errno to words ---------------------------------------------------------------------

struct ReasonCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits or underscores, as GoogleTest demands.
    const char* name;
    int error;
    std::string reason;
};

class PortFailureText : public testing::TestWithParam<ReasonCase> {};

// No device is opened here: the path is plain text, and the errno comes from the table. The whole
// string is compared, so EBUSY must give exactly "/dev/ttyUSB0: in use by another program."
TEST_P(PortFailureText, NamesTheDeviceAndTheReason) {
    EXPECT_EQ(status::portFailureText("/dev/ttyUSB0", GetParam().error), "/dev/ttyUSB0: " + GetParam().reason);
}

// Several errors share one reason: ENOENT, ENOTDIR, ENODEV and ENXIO all read "no such device."
// EIO stands for errors without words of their own, and its expected text is the C library's
// English message plus a full stop.
INSTANTIATE_TEST_SUITE_P(Errors, PortFailureText,
                         testing::Values(ReasonCase{"NoAccess", EACCES, kNotAllowed},
                                         ReasonCase{"NotPermitted", EPERM, kNotAllowed},
                                         ReasonCase{"Busy", EBUSY, "in use by another program."},
                                         ReasonCase{"Missing", ENOENT, "no such device."},
                                         ReasonCase{"PathThroughAFile", ENOTDIR, "no such device."},
                                         ReasonCase{"NoDevice", ENODEV, "no such device."},
                                         ReasonCase{"NoDeviceBehindTheNode", ENXIO, "no such device."},
                                         ReasonCase{"NotATerminal", ENOTTY, "not a serial port."},
                                         ReasonCase{"Folder", EISDIR, "not a serial port."},
                                         ReasonCase{"NoModemLines", EINVAL, "not a serial port."},
                                         ReasonCase{"AnythingElse", EIO, "Input/output error."}),
                         [](const testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

// ---- Real objects -----------------------------------------------------------------------

struct RealObjectCase {
    const char* name;
    // True where the case is meaningful only when run as root; other users see it skipped, not
    // failed.
    bool needsRoot;
    // Sets up the object and says how it is refused: its path, and the errno seen.
    std::function<int(const PseudoTerminal& pty, std::string& path)> refuse;
    std::string reason;
};

// Each case receives a fresh pseudo-terminal, though only the first two use it. The refuse
// function runs inside the test body, so nothing is opened or changed while the tests are being
// registered.
class RefusedRealObject : public testing::TestWithParam<RealObjectCase> {};

TEST_P(RefusedRealObject, GetsTheReasonThatFits) {
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root, to own the device and to drop to the user nobody";
    // Must outlive the refuse call, which opens or changes the slave device by its path.
    const PseudoTerminal pty;
    ASSERT_FALSE(pty.slavePath().empty());
    std::string path;
    const int error = GetParam().refuse(pty, path);
    // A real errno is positive. Zero or the -1 of a failed set-up stops the test here, before a
    // meaningless number is turned into words.
    ASSERT_GT(error, 0) << "not refused, or the set-up failed";
    // The path is the one refuse filled in, so each case must set it even when it ignores the
    // pseudo-terminal.
    EXPECT_EQ(status::portFailureText(path, error), path + ": " + GetParam().reason) << std::strerror(error);
}

INSTANTIATE_TEST_SUITE_P(Objects, RefusedRealObject,
                         testing::Values(RealObjectCase{"DeviceOfAnotherUser", true,
                                                        [](const PseudoTerminal& pty, std::string& path) {
                                                            path = pty.slavePath();  // root's, after grantpt
                                                            // Mode 0600 leaves access to the owner alone. Root
                                                            // passes over mode bits, so the refusal has to be
                                                            // obtained as the user nobody.
                                                            return ::chmod(path.c_str(), 0600) == 0
                                                                       ? refusalForNobody(path)
                                                                       : -1;
                                                        },
                                                        kNotAllowed},
                                         RealObjectCase{"DeviceHeldByAnotherOpener", false,
                                                        [](const PseudoTerminal& pty, std::string& path) {
                                                            path = pty.slavePath();
                                                            const PortOpenResult holder = openSerialDevice(path);
                                                            // Without a first opener the second open would prove
                                                            // nothing, so this counts as a failed set-up.
                                                            if (holder.handle == INVALID_HANDLE_VALUE)
                                                                return -1;
                                                            // The second open has to happen while the holder is
                                                            // still open; its error is kept before the holder is
                                                            // closed, and returned afterwards.
                                                            const int error = openSerialDevice(path).error;
                                                            closeSerialDevice(holder.handle);
                                                            return error;
                                                        },
                                                        "in use by another program."},
                                         RealObjectCase{"MissingPath", false,
                                                        [](const PseudoTerminal&, std::string& path) {
                                                            path = "/dev/ostrel-test-no-such-port";
                                                            return openSerialDevice(path).error;
                                                        },
                                                        "no such device."},
                                         RealObjectCase{"Folder", false,
                                                        [](const PseudoTerminal&, std::string& path) {
                                                            // A directory, not a device. The expected words also
                                                            // cover ENOTTY and EINVAL, so this case fixes the
                                                            // message and not the exact errno.
                                                            path = "/dev/pts";
                                                            return openSerialDevice(path).error;
                                                        },
                                                        "not a serial port."},
                                         RealObjectCase{"NullDevice", false,
                                                        [](const PseudoTerminal&, std::string& path) {
                                                            // Exists and is normally open to every user, so
                                                            // neither a missing path nor permissions explain the
                                                            // refusal: it is a character device but no terminal.
                                                            path = "/dev/null";
                                                            return openSerialDevice(path).error;
                                                        },
                                                        "not a serial port."}),
                         [](const testing::TestParamInfo<RealObjectCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ostrel
