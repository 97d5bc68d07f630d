// The sysfs reader of the setup check on a fake /sys whose adapter files come from
// the input: latency_timer, the driver's name, and the USB device's speed, idVendor
// and idProduct. /dev/null stands for the port: a character device whose numbers
// lead into the fake tree.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>

#include "FakeTree.h"
#include "os/linux/serial/SysfsPortNode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    using namespace ostrel;
    struct stat device {};
    if (::stat("/dev/null", &device) != 0)
        return 0;
    const auto parts = fuzz::partsOf(data, size, 5);
    const fs::path sys = fuzz::freshTree();
    const fs::path usb = sys / "devices/usb1/1-1";
    const fs::path tty = usb / "1-1:1.0/ttyUSB0";
    fs::create_directories(tty);
    fs::create_directories(sys / "bus/usb-serial/drivers");
    const fs::path numbers =
        sys / "dev/char" / (std::to_string(::major(device.st_rdev)) + ':' + std::to_string(::minor(device.st_rdev)));
    fs::create_directories(numbers);
    fs::create_directory_symlink(tty, numbers / "device");
    fuzz::writeFile(tty / "latency_timer", parts[0]);
    std::error_code error;
    if (fuzz::usableName(parts[1]))
        fs::create_directory_symlink(sys / "bus/usb-serial/drivers" / parts[1], tty / "driver", error);
    fuzz::writeFile(usb / "speed", parts[2]);
    fuzz::writeFile(usb / "idVendor", parts[3]);
    fuzz::writeFile(usb / "idProduct", parts[4]);

    os::linux_ports::SysfsPortNode reader(sys.string(), (sys / "by-id").string());
    const os::PortNode node = reader.describe("/dev/null");
    if (node.kind != os::PortNode::Kind::CharacterDevice)
        std::abort();
    // One line of each file, never the newline.
    if (node.usbVendorId.find('\n') != std::string::npos || node.usbProductId.find('\n') != std::string::npos)
        std::abort();
    return 0;
}
