// Runs every check of the setup and gathers their lines into one report.
#pragma once

#include <functional>
#include <string>

#include "check/CheckReport.h"
#include "check/DeviceChecks.h"
#include "platform/KernelClockState.h"
#include "platform/MachineFacts.h"
#include "platform/PortHandle.h"
#include "platform/PortNode.h"
#include "platform/ProcessTable.h"
#include "platform/RealtimePriority.h"
#include "platform/SchedulingLimits.h"
#include "platform/SerialLine.h"
#include "platform/UserGroups.h"
#include "platform/WakeLatency.h"

namespace ostrel::check {

// Where the checks read the machine; the entry point fills it with the Linux readers.
struct CheckSources {
    std::function<std::string(const std::string& portName)> devicePathForPort;
    // The program's own open (exclusive, as Start does), and its release.
    std::function<platform::PortOpenResult(const std::string& devicePath)> openPort;
    std::function<void(platform::PortHandle)> closePort;
    platform::PortNodeReader& nodes;
    platform::UserGroupReader& users;
    platform::ProcessTable& processes;
    // Asked on a thread of the check's own, which then measures wake-ups at what it got.
    platform::RealtimePriority& priority;
    platform::SchedulingLimitReader& limits;
    platform::WakeLatencyProbe& wakeUps;
    platform::MachineFactReader& machine;
    platform::KernelClock& clock;
    std::function<bool()> soundOpens;
    std::string soundDevice;
    std::function<DesktopFacts()> desktop;
};

// The checks in order: port, adapter, priority, clock, latency, sound, desktop.
// Takes kLatencyProbeTime and a little more; changes nothing but the priority of
// a thread of its own, which ends before it returns. The port, when it opens, is
// closed again at once.
CheckReport runSetupCheck(const std::string& portName, CheckSources& sources);

}  // namespace ostrel::check
