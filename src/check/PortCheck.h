// The port check: does the named port resolve to a serial device, and does it open;
// if not, why, and what fixes it. Pure: every fact is read beforehand.
#pragma once

#include <string>
#include <vector>

#include "check/CheckReport.h"
#include "os/PortNode.h"
#include "os/ProcessTable.h"
#include "os/UserGroups.h"

namespace ostrel::check {

struct PortFacts {
    std::string portName;    // as typed or saved; "" for none
    std::string devicePath;  // what the name maps to
    os::PortNode node;
    int openError = 0;                     // the program's own open: 0 when it opened
    os::UserGroups groups;                 // read when the open was refused for permission
    std::vector<os::ProcessInfo> holders;  // read when the device was busy
    int ownPid = 0;
};

// ok: no port named, or the device opens (its kernel name and by-id link shown).
// fail: missing, not a character device, refused (permission: see
// accessRefusedLine; busy: heldByAnotherLine) or not a terminal.
CheckLine portCheck(const PortFacts& facts);

// For EACCES/EPERM: the device's owner group and mode, and which of these holds:
// the user is not in the group (usermod), is in it in /etc/group but not in this
// login (log in again), or is in it but the group may not read and write (udev rule).
CheckLine accessRefusedLine(const PortFacts& facts);

// For EBUSY: who holds the device. ModemManager and brltty get the udev rule or
// service command that keeps them off it; this program itself gets "Stop first";
// another program its name and pid; nobody visible, the command that shows them.
CheckLine heldByAnotherLine(const PortFacts& facts);

// "crw-rw----" for a character device of mode 0660.
std::string modeText(const os::PortNode& node);

}  // namespace ostrel::check
