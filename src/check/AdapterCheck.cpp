// What each kind of adapter means for the delay of the pulse line's call.
#include "check/AdapterCheck.h"

#include <array>
#include <string_view>

namespace ostrel::check {
namespace {

// Turns what is known of a port's device node into the report's adapter line. adapterCheck sorts
// the node by kind, subsystem and driver, and the first case that fits returns; the USB helpers
// only word the speed and its effect on the delay. Nothing is opened or measured here, so the
// result depends on the arguments alone.
constexpr std::array<std::string_view, 5> kUsbSerialDrivers{"ftdi_sio", "cp210x", "ch341", "pl2303", "cdc_acm"};
constexpr int kHighSpeedMbps = 480;

bool isUsbSerial(const std::string& driver) {
    // Whole names only: a driver missing from the list falls through to the later cases of
    // adapterCheck.
    for (std::string_view known : kUsbSerialDrivers)
        if (driver == known)
            return true;
    return false;
}

std::string usbSpeedText(const os::PortNode& node) {
    if (!node.usbSpeedMbps)
        return "USB, speed unknown";
    const int mbps = *node.usbSpeedMbps;
    // Tested from the fastest down, so each bound needs only its lower end: 480 is high speed, 12
    // full speed, 1 low speed.
    const char* name = mbps >= 5000             ? "super speed"
                       : mbps >= kHighSpeedMbps ? "high speed"
                       : mbps >= 12             ? "full speed"
                                                : "low speed";
    // The speed is a whole number, so 1 stands for low speed's 1.5: it gives "USB 1.5 Mbit/s (low
    // speed)".
    return "USB " + std::string(mbps == 1 ? "1.5" : std::to_string(mbps)) + " Mbit/s (" + name + ")";
}

// A USB adapter changes DTR or RTS on a control request that the call waits for: one
// frame of the bus (1 ms at full speed, 125 us micro-frames at high speed).
std::string usbMeaning(const os::PortNode& node) {
    // An unknown speed takes the longer delay, so the text never promises more than is known.
    std::string text = node.usbSpeedMbps && *node.usbSpeedMbps >= kHighSpeedMbps
                           ? "the line's call waits for a USB control request, a fraction of a millisecond"
                           : "the line's call waits for a USB control request, up to about a millisecond";
    text += "; the run measures it and starts the call that much early";
    if (node.latencyTimer)
        text += "; latency_timer " + std::to_string(node.latencyTimer->count()) +
                " ms delays only data read from the adapter, not DTR or RTS";
    return text;
}

}  // namespace

CheckLine adapterCheck(const os::PortNode& node, bool portNamed) {
    // Starts as Ok with no fix; only the cases that warn set both a verdict and a fix.
    CheckLine line{"adapter", Verdict::Ok, {}, {}};
    if (!portNamed) {
        line.found = "no port named";
        return line;
    }
    if (node.kind != os::PortNode::Kind::CharacterDevice) {
        line.verdict = Verdict::Warn;
        line.found = "not looked at: the port is not a device (see the port line)";
        line.fix = "name a serial device: ls -l /dev/serial/by-id/";
        return line;
    }
    // Must come before the next case, which also has an empty driver and would call this device a
    // terminal. An empty subsystem is left to that case.
    if (node.driver.empty() && !node.subsystem.empty() && node.subsystem != "tty") {
        line.verdict = Verdict::Warn;
        line.found = "not a terminal (kernel subsystem " + node.subsystem + "): no adapter and no DTR or RTS wire";
        line.fix = "name a serial device: ls -l /dev/serial/by-id/";
        return line;
    }
    if (node.driver.empty()) {
        line.found = node.kernelName.starts_with("pts/")
                         ? "pseudo-terminal: no adapter and no DTR or RTS wire, the call is the kernel's alone"
                         : "a terminal with no adapter in sysfs (a virtual console): no DTR or RTS wire";
        return line;
    }
    if (isUsbSerial(node.driver)) {
        line.found = node.driver + " on " + usbSpeedText(node) + ": " + usbMeaning(node);
        return line;
    }
    // The search accepts names that merely contain 8250, such as serial8250, while "serial" must
    // match whole.
    if (node.driver.find("8250") != std::string::npos || node.driver == "serial") {
        line.found = node.driver + ": a UART on the board: the line's call writes one register, a few microseconds";
        return line;
    }
    // Any other driver: the speed is added only when known, since usbSpeedText would otherwise
    // call a device USB without evidence.
    line.found = node.driver + (node.usbSpeedMbps ? " on " + usbSpeedText(node) : std::string()) +
                 ": the run measures the line's call's delay and starts it that much early";
    return line;
}

}  // namespace ostrel::check
