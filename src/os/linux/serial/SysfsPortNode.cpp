// Describes a serial device node from stat() and sysfs, without opening it.
#include "os/linux/serial/SysfsPortNode.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "os/linux/serial/QtPortList.h"
#include "os/linux/system/ProcText.h"

namespace ostrel::os::linux_ports {
namespace {

namespace fs = std::filesystem;

// With no newline, find() gives npos, and erase() would throw on that; the min turns it into the
// size, where erasing removes nothing.
std::string firstLine(const fs::path& file) {
    std::string text = linux_proc::readKernelText(file.string());
    text.erase(std::min(text.find('\n'), text.size()));
    return text;
}

// Parsing stops at the first character that is no digit and ignores the rest, so "480x" gives 480.
// Empty text, text with no leading number and a value too big for int give nullopt.
std::optional<int> numberIn(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The kernel writes these counts unsigned: a minus sign is a damaged file.
    return error == std::errc{} && end != text.data() && value >= 0 ? std::optional<int>(value) : std::nullopt;
}

// An id without an account entry comes back as its decimal digits, so the name is not empty for
// lack of one.
std::string ownerNameOf(uid_t owner) {
    const struct passwd* entry = ::getpwuid(owner);
    return entry ? std::string(entry->pw_name) : std::to_string(owner);
}

std::string groupNameOf(gid_t group) {
    const struct group* entry = ::getgrgid(group);
    return entry ? std::string(entry->gr_name) : std::to_string(group);
}

}  // namespace

PortNode SysfsPortNode::describe(const std::string& devicePath) {
    PortNode node;
    struct stat status {};
    // stat() follows links, so kind, mode and owner below are those of the device a by-id link
    // leads to. The empty path is caught first and gets its own code, since errno would then be
    // left from some earlier call.
    if (devicePath.empty() || ::stat(devicePath.c_str(), &status) != 0) {
        node.statError = devicePath.empty() ? ENOENT : errno;
        return node;
    }
    node.kind = S_ISCHR(status.st_mode)    ? PortNode::Kind::CharacterDevice
                : S_ISFIFO(status.st_mode) ? PortNode::Kind::Fifo
                : S_ISDIR(status.st_mode)  ? PortNode::Kind::Directory
                : S_ISBLK(status.st_mode)  ? PortNode::Kind::BlockDevice
                : S_ISSOCK(status.st_mode) ? PortNode::Kind::Socket
                                           : PortNode::Kind::Other;
    std::error_code error;
    // On failure canonical() returns an empty path, hence the fallback to the path as given.
    node.canonicalPath = fs::canonical(devicePath, error).string();
    if (error)
        node.canonicalPath = devicePath;
    node.mode = status.st_mode & 0777;
    node.ownerId = status.st_uid;
    node.groupId = status.st_gid;
    node.groupName = groupNameOf(status.st_gid);
    node.ownerName = ownerNameOf(status.st_uid);
    if (node.kind != PortNode::Kind::CharacterDevice)
        return node;
    // Drops the five characters of "/dev/": "/dev/ttyUSB0" gives "ttyUSB0", "/dev/pts/3" gives
    // "pts/3".
    if (node.canonicalPath.starts_with("/dev/"))
        node.kernelName = node.canonicalPath.substr(5);
    // The map's keys are canonical paths, so only canonicalPath can match. It is built anew for
    // each call.
    const auto stable = stableNamesByDevice(stableNameFolder_);
    if (const auto found = stable.find(node.canonicalPath); found != stable.end())
        node.stablePath = found->second;
    // st_rdev is the number of the device itself; st_dev would be that of the filesystem holding
    // the node.
    readAdapter(::major(status.st_rdev), ::minor(status.st_rdev), node);
    return node;
}

void SysfsPortNode::readAdapter(unsigned major, unsigned minor, PortNode& node) const {
    std::error_code error;
    const fs::path tty = fs::path(sysRoot_) / "dev/char" / (std::to_string(major) + ':' + std::to_string(minor));
    node.subsystem = fs::read_symlink(tty / "subsystem", error).filename().string();
    // Resolved in full, so that parent_path() below climbs the real device tree and not the path
    // of the links.
    const fs::path device = fs::canonical(tty / "device", error);
    if (error)
        return;  // a pseudo-terminal, or a virtual console: no hardware behind it
    node.driver = fs::read_symlink(device / "driver", error).filename().string();
    if (const auto latency = numberIn(firstLine(device / "latency_timer")))
        node.latencyTimer = std::chrono::milliseconds(*latency);
    // Climbs from the device towards the root; has_relative_path() is false at "/", which ends the
    // loop even if sysRoot_ is never met.
    for (fs::path folder = device; folder.has_relative_path() && folder != sysRoot_; folder = folder.parent_path()) {
        if (!fs::exists(folder / "speed", error) || !fs::exists(folder / "idVendor", error))
            continue;
        // "1.5" reads as 1, low speed; the others are whole numbers.
        node.usbSpeedMbps = numberIn(firstLine(folder / "speed"));
        node.usbVendorId = firstLine(folder / "idVendor");
        node.usbProductId = firstLine(folder / "idProduct");
        // The nearest match is the adapter; a USB hub further up has the same files and would
        // overwrite its values.
        break;
    }
}

}  // namespace ostrel::os::linux_ports
