// The port check's outcome for a missing, wrong-kind, refused or opening device.
#include "check/PortCheck.h"

#include <cerrno>

#include "status/PortFailureText.h"

namespace ostrel::check {
namespace {

constexpr const char* kListPorts = "ls -l /dev/serial/by-id/ /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*";

// The reason portFailureText gives, without the path before it and the full stop after it.
std::string reasonFor(const std::string& devicePath, int error) {
    std::string reason = status::portFailureText(devicePath, error).substr(devicePath.size() + 2);
    if (reason.ends_with('.'))
        reason.pop_back();
    return reason;
}

std::string kindText(os::PortNode::Kind kind) {
    switch (kind) {
        case os::PortNode::Kind::Fifo:
            return "a FIFO";
        case os::PortNode::Kind::Other:
            return "not a device";
        default:
            return "not a character device";
    }
}

// "/dev/ttyUSB0 (kernel name ttyUSB0, /dev/serial/by-id/usb-…)".
std::string deviceNames(const PortFacts& facts) {
    const os::PortNode& node = facts.node;
    std::string text = facts.devicePath;
    if (node.canonicalPath != facts.devicePath && !node.canonicalPath.empty())
        text += " -> " + node.canonicalPath;
    text += " (kernel name " + (node.kernelName.empty() ? std::string("unknown") : node.kernelName) + ", ";
    text += node.stablePath.empty() ? std::string("no /dev/serial/by-id link") : node.stablePath;
    return text + ")";
}

}  // namespace

std::string modeText(const os::PortNode& node) {
    std::string text = node.kind == os::PortNode::Kind::CharacterDevice ? "c"
                       : node.kind == os::PortNode::Kind::Fifo          ? "p"
                                                                        : "-";
    const char* letters = "rwx";
    for (int bit = 8; bit >= 0; --bit)
        text += (node.mode >> bit) & 1U ? letters[(8 - bit) % 3] : '-';
    return text;
}

CheckLine portCheck(const PortFacts& facts) {
    CheckLine line{"port", Verdict::Ok, {}, {}};
    if (facts.portName.empty()) {
        line.found = "no port named: tick and beep only (name one with --port or in the window)";
        return line;
    }
    const os::PortNode& node = facts.node;
    line.verdict = Verdict::Fail;
    if (node.kind == os::PortNode::Kind::Missing) {
        line.found =
            "\"" + facts.portName + "\" is " + facts.devicePath + ": " + reasonFor(facts.devicePath, node.statError);
        // ttyUSB numbers move when adapters are plugged in another order; by-id names do not.
        line.fix = kListPorts;
        return line;
    }
    if (node.kind != os::PortNode::Kind::CharacterDevice) {
        line.found = facts.devicePath + " is " + kindText(node.kind) + " (" + modeText(node) + "), not a serial port";
        line.fix = kListPorts;
        return line;
    }
    switch (facts.openError) {
        case 0:
            line.verdict = Verdict::Ok;
            line.found = deviceNames(facts) + " opens";
            return line;
        case EACCES:
        case EPERM:
            return accessRefusedLine(facts);
        case EBUSY:
            return heldByAnotherLine(facts);
        default:
            line.found = deviceNames(facts) + " does not open: " + reasonFor(facts.devicePath, facts.openError);
            line.fix = kListPorts;
            return line;
    }
}

}  // namespace ostrel::check
