// Why a device refuses this user, and the one command that changes it.
#include <algorithm>

#include "check/PortCheck.h"

namespace ostrel::check {
namespace {

// Explains a refused open by comparing the node's mode and group with the user's groups, from the
// device outward. It first asks whether the group could help at all, then whether the user is
// configured in it, then whether this login already carries it. What passes these tests must be
// refused by something other than the file's permissions. Each branch finishes the sentence begun
// with the user's name and sets the matching fix.
constexpr unsigned kGroupReadWrite = 0060;
constexpr unsigned kRootGroup = 0;
// The group Debian gives serial adapters.
constexpr const char* kSerialGroup = "dialout";

bool contains(const std::vector<unsigned>& groups, unsigned group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

}  // namespace

// Needs facts.groups filled in: with empty lists a member of the group would be told to join it.
CheckLine accessRefusedLine(const PortFacts& facts) {
    const os::PortNode& node = facts.node;
    const os::UserGroups& groups = facts.groups;
    const std::string& group = node.groupName;
    CheckLine line{"port", Verdict::Fail, {}, {}};
    line.found = facts.devicePath + ": not allowed: it is " + modeText(node) + " owner " + node.ownerName + " group " +
                 group + ", and " + groups.userName;
    // Joining a group helps only when the group may read and write; root's group is never one to join.
    const bool groupMayUse = (node.mode & kGroupReadWrite) == kGroupReadWrite;
    // Both bits are required: mode 0640 masked with 0060 leaves 0040, so its group may read but
    // not write, and joining it would not help.
    if (!groupMayUse || node.groupId == kRootGroup) {
        line.found += groupMayUse ? " is not to join group " + group + ": only its owner " + node.ownerName +
                                        " should open it as it stands"
                                  : " is not its owner: the group may not read and write it, so only its owner " +
                                        node.ownerName + " may open it";
        // Someone already configured in dialout needs just the rule; the usermod and new login
        // steps are left out. Without a dialout entry the test is false before the dereference.
        const bool inDialout = groups.dialout && contains(groups.configured, *groups.dialout);
        line.fix = "/etc/udev/rules.d/60-ostrelo.rules: KERNEL==\"" + node.kernelName + "\", GROUP=\"" + kSerialGroup +
                   "\", MODE=\"0660\"   (then: sudo udevadm trigger" +
                   (inDialout ? std::string(")")
                              : "; sudo usermod -aG " + std::string(kSerialGroup) + " " + groups.userName +
                                    "; log out and in again)");
    } else if (!contains(groups.configured, node.groupId)) {
        // This tests /etc/group and the next branch the session. A login takes its groups when it
        // begins, so a fresh usermod shows in the first list and not yet in the second.
        line.found += " is not in group " + group;
        line.fix = "sudo usermod -aG " + group + " " + groups.userName + "   (then log out and in again)";
    } else if (!contains(groups.session, node.groupId)) {
        line.found += " is in group " + group + " in /etc/group, but this login session began before that";
        line.fix = "log out and in again (or, for this shell only: newgrp " + group + ")";
    } else {
        // Mode, configured groups and session groups would let the user in here, so the kernel log
        // is searched for a denial by AppArmor or SELinux.
        line.found += " is in group " + group + "; something else refuses it (a security module?)";
        line.fix = "sudo journalctl -k | grep -i -e apparmor -e selinux";
    }
    return line;
}

}  // namespace ostrel::check
