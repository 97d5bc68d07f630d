// Runs every check of the setup and gathers their lines into one report.
#pragma once

#include <functional>
#include <string>

#include "check/CheckReport.h"
#include "check/DeviceChecks.h"
#include "check/FixFacts.h"
#include "check/LoopbackCheck.h"
#include "os/CpuLatencyLimit.h"
#include "os/KernelClockState.h"
#include "os/LineEcho.h"
#include "os/MachineFacts.h"
#include "os/PortHandle.h"
#include "os/PortNode.h"
#include "os/ProcessTable.h"
#include "os/RealtimePriority.h"
#include "os/SchedulingLimits.h"
#include "os/SerialLine.h"
#include "os/UserGroups.h"
#include "os/UtcClock.h"
#include "os/WakeLatency.h"

namespace ostrel::check {

// Where the checks read the machine; the entry point fills it with the Linux readers.
struct CheckSources {
    // The port as Start opens it: the check takes Start's own steps on it.
    os::SerialLine& line;
    // The device this program's own run drives now ("" for none): not tried, as the run holds it.
    std::string runDevice;
    os::PortNodeReader& nodes;
    os::UserGroupReader& users;
    os::ProcessTable& processes;
    // Asked on a thread of the check's own, which then measures wake-ups at what it got.
    os::RealtimePriority& priority;
    os::SchedulingLimitReader& limits;
    os::WakeLatencyProbe& wakeUps;
    os::MachineFactReader& machine;
    os::KernelClock& clock;
    std::function<bool()> soundOpens;
    std::string soundDevice;
    std::function<DesktopFacts()> desktop;
    // What the fix lines may use here.
    FixFacts fixes;
    // The loopback's readers, the clock its pulses are timed on, and the cores'
    // latency limit that a run with a loopback holds.
    os::LineEchoes& echoes;
    os::UtcClock& utc;
    os::CpuLatencyLimit& latencyLimit;
};

// The checks in order: port, adapter, loopback (when `loopback` asks for one),
// priority, clock, latency, sound, desktop.
// Takes kLatencyProbeTime and a little more; changes nothing but the priority of
// a thread of its own, which ends before it returns. The port, when it opens, is
// closed again at once, DTR left asserted (its rest level). The fix lines are
// fitted to this machine (fitFixes). The loopback's check opens the port again as
// Start does and pulses it, leaving its lines at their rest level.
CheckReport runSetupCheck(const std::string& portName, CheckSources& sources, const LoopbackAsked& loopback = {});

}  // namespace ostrel::check
