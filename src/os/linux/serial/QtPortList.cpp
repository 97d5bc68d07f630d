// Lists the serial ports with QSerialPortInfo and resolves their by-id links.
#include "os/linux/serial/QtPortList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QSerialPortInfo>

namespace ostrel::os::linux_ports {
namespace {

// "ttyS2" before "ttyS10": names compare by their text, then by their number.
bool kernelNameBefore(const std::string& a, const std::string& b) {
    const auto split = [](const std::string& name) {
        // Only the trailing digits are split off: "ttyS10" gives "ttyS" and "10". For a name made
        // up wholly of digits, find_last_not_of returns npos, and npos + 1 wraps to 0, so the stem
        // is empty.
        const std::size_t digits = name.find_last_not_of("0123456789") + 1;
        return std::pair(name.substr(0, digits), name.substr(digits));
    };
    const auto [stemA, numberA] = split(a);
    const auto [stemB, numberB] = split(b);
    if (stemA != stemB)
        return stemA < stemB;
    // For digits without leading zeros the longer string is the larger number, so "2" sorts before
    // "10" and no conversion can overflow. Equal lengths compare correctly as text.
    if (numberA.size() != numberB.size())
        return numberA.size() < numberB.size();
    return numberA < numberB;
}

}  // namespace

std::map<std::string, std::string> stableNamesByDevice(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> byDevice;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return byDevice;
    std::vector<fs::path> links;
    for (const fs::directory_entry& entry : entries)
        if (entry.is_symlink(error))
            links.push_back(entry.path());
    // A directory is read in no particular order; sorting first lets try_emplace, which leaves an
    // existing key alone, keep the same link for a device on each run.
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
        // A successful call clears `error`, so one dangling link is skipped without affecting the
        // links after it.
        const fs::path device = fs::canonical(link, error);
        if (!error)
            byDevice.try_emplace(device.string(), link.string());
    }
    return byDevice;
}

std::vector<SerialPortEntry> QtPortList::serialPorts() {
    // Read once before the loop, so the folder is not scanned and resolved again for each port.
    const std::map<std::string, std::string> stableNames = stableNamesByDevice(stableNameFolder_);
    std::vector<SerialPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortEntry port{info.portName().toStdString(),
                             {},
                             info.description().toStdString(),
                             info.manufacturer().toStdString(),
                             info.serialNumber().toStdString()};
        std::error_code error;
        // Resolved the same way as the map's keys, so the two compare equal as plain strings. On
        // failure the path is empty and `stablePath` stays empty.
        const std::string device = std::filesystem::canonical(info.systemLocation().toStdString(), error).string();
        if (const auto found = stableNames.find(device); !error && found != stableNames.end())
            port.stablePath = found->second;
        ports.push_back(std::move(port));
    }
    std::sort(ports.begin(), ports.end(), [](const SerialPortEntry& a, const SerialPortEntry& b) {
        return kernelNameBefore(a.kernelName, b.kernelName);
    });
    return ports;
}

}  // namespace ostrel::os::linux_ports
