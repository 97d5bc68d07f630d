// Why a device refuses this user, and the one command that changes it.
#include <algorithm>

#include "check/PortCheck.h"

namespace ostrel::check {
namespace {

constexpr unsigned kGroupReadWrite = 0060;

bool contains(const std::vector<unsigned>& groups, unsigned group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

}  // namespace

CheckLine accessRefusedLine(const PortFacts& facts) {
    const os::PortNode& node = facts.node;
    const os::UserGroups& groups = facts.groups;
    const std::string& group = node.groupName;
    CheckLine line{"port", Verdict::Fail, {}, {}};
    line.found =
        facts.devicePath + ": not allowed: it is " + modeText(node) + " group " + group + ", and " + groups.userName;
    if (!contains(groups.configured, node.groupId)) {
        line.found += " is not in group " + group;
        line.fix = "sudo usermod -aG " + group + " " + groups.userName + "   (then log out and in again)";
    } else if (!contains(groups.session, node.groupId)) {
        line.found += " is in group " + group + " in /etc/group, but this login session began before that";
        line.fix = "log out and in again (or, for this shell only: newgrp " + group + ")";
    } else if ((node.mode & kGroupReadWrite) != kGroupReadWrite) {
        line.found += " is in group " + group + ", but the group may not read and write it";
        line.fix = "/etc/udev/rules.d/60-ostrelo.rules: KERNEL==\"" + node.kernelName + "\", GROUP=\"" + group +
                   "\", MODE=\"0660\"   (then: sudo udevadm trigger)";
    } else {
        line.found += " is in group " + group + "; something else refuses it (a security module?)";
        line.fix = "sudo journalctl -k | grep -i -e apparmor -e selinux";
    }
    return line;
}

}  // namespace ostrel::check
