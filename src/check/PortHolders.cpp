// Who holds a busy device, and how to keep the usual suspects off it.
#include <algorithm>

#include "check/PortCheck.h"

namespace ostrel::check {
namespace {

// Names the processes that hold a busy device and picks the fix by who they are. The own run is
// looked for first, then ModemManager, then brltty, and other programs get a plain kill hint. That
// order matters when several hold the port, because one fix is given while the text lists each
// holder.
bool named(const os::ProcessInfo& process, const char* name) { return process.name == name; }

std::string holderList(const std::vector<os::ProcessInfo>& holders) {
    std::string text;
    for (const os::ProcessInfo& holder : holders)
        text += (text.empty() ? "" : ", ") + holder.name + " (pid " + std::to_string(holder.pid) + ")";
    return text;
}

// ModemManager probes new modem-like ports for seconds; this udev property keeps it off one adapter.
std::string modemManagerFix(const os::PortNode& node) {
    // Without a USB vendor id there is nothing for the udev rule to match, so the whole service is
    // turned off instead of being kept off one adapter.
    if (node.usbVendorId.empty())
        return "sudo systemctl disable --now ModemManager.service";
    // ATTRS also matches the parents of the tty node, which is where the USB ids are found.
    return "/etc/udev/rules.d/60-ostrelo.rules: ATTRS{idVendor}==\"" + node.usbVendorId + "\", ATTRS{idProduct}==\"" +
           node.usbProductId +
           "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"   (then: sudo udevadm trigger; or: sudo "
           "systemctl disable --now ModemManager.service)";
}

}  // namespace

CheckLine heldByAnotherLine(const PortFacts& facts) {
    CheckLine line{"port", Verdict::Fail, facts.devicePath + ": in use by ", {}};
    const auto& holders = facts.holders;
    const auto has = [&](auto predicate) { return std::any_of(holders.begin(), holders.end(), predicate); };
    // An empty list means the holder could not be seen, not that the port is free. Returning here
    // also keeps holders.front() below valid.
    if (holders.empty()) {
        line.found += "a process this user may not look at";
        line.fix = "sudo fuser -v " + facts.node.canonicalPath;
        return line;
    }
    line.found += holderList(holders);
    // Compared by pid, not by name, so another running copy of this program is treated as a
    // foreign holder.
    if (has([&](const auto& p) { return p.pid == facts.ownPid; })) {
        line.found += ": this program's own run";
        line.fix = "Stop the run, then check again";
    } else if (has([](const auto& p) { return named(p, "ModemManager"); })) {
        line.found += ", which takes modem-like ports";
        line.fix = modemManagerFix(facts.node);
    } else if (has([](const auto& p) { return named(p, "brltty"); })) {
        line.found += ", the braille display service, which claims USB serial adapters";
        // Masking also stops other units and udev from starting the service again, which disabling
        // alone would not.
        line.fix = "sudo systemctl mask --now brltty.service brltty-udev.service";
    } else {
        // Names just the first holder's pid; the others are in the list above.
        line.fix = "close that program, or: kill " + std::to_string(holders.front().pid);
    }
    return line;
}

}  // namespace ostrel::check
