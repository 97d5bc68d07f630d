// The setup check's reader of an adapter's sysfs files, on a fake /sys whose
// device numbers are those of /dev/null: the counts it reads are whole numbers
// of zero or more, and anything else is left unknown rather than shown.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "os/linux/serial/SysfsPortNode.h"

namespace {

namespace fs = std::filesystem;

struct CountCase {
    const char* name;
    const char* text;  // the file's content, as the kernel or a damaged tree has it
    std::optional<int> expected;
};

class SysfsCounts : public testing::TestWithParam<CountCase> {
protected:
    // latency_timer and the USB device's speed both hold `text`; describes /dev/null.
    ostrel::os::PortNode describeWith(const std::string& text) {
        struct stat device {};
        EXPECT_EQ(::stat("/dev/null", &device), 0);
        const fs::path sys = scratch_.path().toStdString();
        const fs::path usb = sys / "devices/usb1/1-1";
        const fs::path tty = usb / "1-1:1.0/ttyUSB0";
        fs::create_directories(tty);
        const fs::path numbers =
            sys / "dev/char" /
            (std::to_string(::major(device.st_rdev)) + ':' + std::to_string(::minor(device.st_rdev)));
        fs::create_directories(numbers);
        fs::create_directory_symlink(tty, numbers / "device");
        std::ofstream(tty / "latency_timer") << text;
        std::ofstream(usb / "speed") << text;
        std::ofstream(usb / "idVendor") << "0403\n";
        return ostrel::os::linux_ports::SysfsPortNode(sys.string(), (sys / "by-id").string()).describe("/dev/null");
    }

private:
    QTemporaryDir scratch_;
};

TEST_P(SysfsCounts, AreReadOnlyWhenTheyAreWholeNumbersOfZeroOrMore) {
    const ostrel::os::PortNode node = describeWith(GetParam().text);
    ASSERT_EQ(node.usbVendorId, "0403");  // the adapter was found
    EXPECT_EQ(node.usbSpeedMbps, GetParam().expected);
    EXPECT_EQ(node.latencyTimer ? std::optional<int>(static_cast<int>(node.latencyTimer->count())) : std::nullopt,
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, SysfsCounts,
                         testing::Values(CountCase{"AsTheKernelWritesIt", "16\n", 16}, CountCase{"Zero", "0\n", 0},
                                         CountCase{"LowSpeedReadsAsItsWholePart", "1.5\n", 1},
                                         CountCase{"Negative", "-5\n", std::nullopt},
                                         CountCase{"NotANumber", "fast\n", std::nullopt},
                                         CountCase{"Empty", "", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
