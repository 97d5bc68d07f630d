// The port check's outcome for a missing, wrong-kind, refused or opening device.
#include "check/PortCheck.h"

#include <cerrno>

#include "status/PortFailureText.h"

namespace ostrel::check {
namespace {

// Walks from the port's name to its node, its kind and the result of opening it, and returns at
// the first stage that settles the outcome. Nothing is opened here: the facts already hold what
// stat and Start's steps gave. Refused and busy devices are handed to accessRefusedLine and
// heldByAnotherLine, which need the group and process lists. The helpers word fragments that
// portCheck joins into one sentence, so their phrasing has to fit together.
constexpr const char* kListPorts = "ls -l /dev/serial/by-id/ /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*";

// The reason portFailureText gives, without the path before it and the full stop after it.
std::string reasonFor(const std::string& devicePath, int error) {
    // The 2 skips the separator after the path. This relies on portFailureText starting with
    // exactly that path; a text shorter than the offset would make substr throw.
    std::string reason = status::portFailureText(devicePath, error).substr(devicePath.size() + 2);
    if (reason.ends_with('.'))
        reason.pop_back();
    return reason;
}

// portCheck calls this after Missing and CharacterDevice have been dealt with, so the default is a
// fallback.
std::string kindText(os::PortNode::Kind kind) {
    using Kind = os::PortNode::Kind;
    switch (kind) {
        case Kind::Fifo:
            return "a FIFO";
        case Kind::Directory:
            return "a folder";
        case Kind::BlockDevice:
            return "a block device";
        case Kind::Socket:
            return "a socket";
        case Kind::Other:
            return "a file";
        default:
            return "not a character device";
    }
}

// The letters are those `ls -l` puts in front of the permissions; a regular file gets '-'.
char typeLetter(os::PortNode::Kind kind) {
    using Kind = os::PortNode::Kind;
    switch (kind) {
        case Kind::CharacterDevice:
            return 'c';
        case Kind::Fifo:
            return 'p';
        case Kind::Directory:
            return 'd';
        case Kind::BlockDevice:
            return 'b';
        case Kind::Socket:
            return 's';
        default:
            return '-';
    }
}

// The step of Start that failed, for the found text.
const char* stepText(run::PortOpening::Failure failure) {
    // Each text continues deviceNames, so it starts with a verb. The default serves a failed open;
    // portCheck returns on success before it gets here.
    switch (failure) {
        case run::PortOpening::Failure::AssertDtr:
            return "opens, but DTR cannot be put at its rest level";
        case run::PortOpening::Failure::ReadLines:
            return "opens and takes DTR, but its modem lines cannot be read back";
        default:
            return "does not open";
    }
}

// "/dev/ttyUSB0 (kernel name ttyUSB0, /dev/serial/by-id/usb-…)".
std::string deviceNames(const PortFacts& facts) {
    const os::PortNode& node = facts.node;
    std::string text = facts.devicePath;
    // The arrow appears when the path given is a link, so the reader sees which node it leads to
    // at present.
    if (node.canonicalPath != facts.devicePath && !node.canonicalPath.empty())
        text += " -> " + node.canonicalPath;
    text += " (kernel name " + (node.kernelName.empty() ? std::string("unknown") : node.kernelName) + ", ";
    text += node.stablePath.empty() ? std::string("no /dev/serial/by-id link") : node.stablePath;
    return text + ")";
}

}  // namespace

std::string modeText(const os::PortNode& node) {
    std::string text(1, typeLetter(node.kind));
    const char* letters = "rwx";
    // Runs from the owner's read bit, 8, to the others' execute bit, 0, and (8 - bit) % 3 cycles
    // through r, w, x. For 0640, bits 8, 7 and 5 are set and pick letters 0, 1 and 0, giving
    // "rw-r-----". Higher bits such as setuid are not shown.
    for (int bit = 8; bit >= 0; --bit)
        text += (node.mode >> bit) & 1U ? letters[(8 - bit) % 3] : '-';
    return text;
}

CheckLine portCheck(const PortFacts& facts) {
    CheckLine line{"port", Verdict::Ok, {}, {}};
    // No port is a valid setup, so this returns Ok before the node or the opening is looked at.
    if (facts.portName.empty()) {
        line.found = "no port named: tick and beep only (name one with --port or in the window)";
        return line;
    }
    const os::PortNode& node = facts.node;
    // From here on failure is the default; the branches that succeed must set Ok themselves.
    line.verdict = Verdict::Fail;
    if (node.kind == os::PortNode::Kind::Missing) {
        // Shows the name as typed beside the path it maps to, so that a wrong mapping can be told
        // from an unplugged adapter.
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
    // Must come before the opening is read: the port was not tried in this case, so `opening`
    // holds no result for it.
    if (facts.heldByThisRun) {
        line.verdict = Verdict::Ok;
        line.found = deviceNames(facts) + " is this window's run's port: the run drives it, so it is not tried again";
        return line;
    }
    using Failure = run::PortOpening::Failure;
    const run::PortOpening& opening = facts.opening;
    if (opening.failure == Failure::None) {
        line.verdict = Verdict::Ok;
        line.found = deviceNames(facts) + " opens, takes DTR at its rest level and reads its modem lines back";
        return line;
    }
    // Permission and busy errors get their own explanation only when the open itself failed. The
    // same error from a later step means something else and takes the general text below.
    if (opening.failure == Failure::Open && (opening.error == EACCES || opening.error == EPERM))
        return accessRefusedLine(facts);
    if (opening.failure == Failure::Open && opening.error == EBUSY)
        return heldByAnotherLine(facts);
    line.found = deviceNames(facts) + " " + stepText(opening.failure) +
                 ". Start says: " + run::portOpeningText(opening, facts.devicePath);
    // ENOTTY after a successful open means the device does not support the modem line request, so
    // the fix is another device and not a setting. The port list is added to help choose one.
    line.fix = opening.failure != Failure::Open && opening.error == ENOTTY
                   ? "it has no modem lines (a pseudo-terminal or a console); name a serial adapter: " +
                         std::string(kListPorts)
                   : kListPorts;
    return line;
}

}  // namespace ostrel::check
