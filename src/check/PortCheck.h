// The port check: does the named port resolve to a serial device, and does it open;
// if not, why, and what fixes it. Pure: every fact is read beforehand.
#pragma once

#include <string>
#include <vector>

#include "check/CheckReport.h"
#include "os/PortNode.h"
#include "os/ProcessTable.h"
#include "os/UserGroups.h"
#include "run/PortOpening.h"

namespace ostrel::check {

struct PortFacts {
    std::string portName;    // as typed or saved; "" for none
    std::string devicePath;  // what the name maps to
    os::PortNode node;
    run::PortOpening opening;              // Start's steps tried on it, as Start takes them
    bool heldByThisRun = false;            // this window's run drives it: not tried
    os::UserGroups groups;                 // read when the open was refused for permission
    std::vector<os::ProcessInfo> holders;  // read when the device was busy
    int ownPid = 0;
};

// ok: no port named, the device takes Start's steps (opened, DTR at rest, the
// lines read back; its kernel name and by-id link shown), or this window's run
// drives it. fail: missing, not a character device, or the first of Start's
// steps that failed, in Start's words (permission: see accessRefusedLine;
// busy: heldByAnotherLine).
CheckLine portCheck(const PortFacts& facts);

// For EACCES/EPERM: the device's owner, group and mode, and which of these holds:
// the group may not read and write it, so only its owner may open it (a udev
// rule that gives it a group; never joining root's group); the user is not in
// the group (usermod), is in it in /etc/group but not in this login (log in
// again), or something else refuses it.
CheckLine accessRefusedLine(const PortFacts& facts);

// For EBUSY: who holds the device. ModemManager and brltty get the udev rule or
// service command that keeps them off it; this program itself gets "Stop first";
// another program its name and pid; nobody visible, the command that shows them.
CheckLine heldByAnotherLine(const PortFacts& facts);

// "crw-rw----" for a character device of mode 0660, "drwxr-xr-x" for a folder.
std::string modeText(const os::PortNode& node);

}  // namespace ostrel::check
