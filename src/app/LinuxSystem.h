// The one place that names the Linux implementations: every operating-system
// fact of the program, made once and handed out as the bundles each part takes.
#pragma once

#include <string>

#include "os/linux/AdjtimexClock.h"
#include "os/linux/AlsaSound.h"
#include "os/linux/DesktopHelpViewer.h"
#include "os/linux/EventFdSignal.h"
#include "os/linux/LinuxRealtimePriority.h"
#include "os/linux/LinuxSerialLine.h"
#include "os/linux/LinuxUtcClock.h"
#include "os/linux/PulseLogFile.h"
#include "os/linux/QtPortList.h"
#include "os/linux/ServiceNotify.h"
#include "os/linux/WholeFile.h"
#include "run/RunServices.h"
#include "timing/EngineServices.h"

namespace ostrel::app {

class LinuxSystem {
public:
    // `applicationName` names the pulse log's folder; the tick plays on `soundDevice`.
    explicit LinuxSystem(const std::string& applicationName, const std::string& soundDevice = "default");
    LinuxSystem(const LinuxSystem&) = delete;
    LinuxSystem& operator=(const LinuxSystem&) = delete;

    timing::EngineServices engineServices() { return {clock, line, sound, priority, kernelClock}; }
    run::RunServices runServices() { return {line, clock, kernelClock, pulseLogs, engineServices()}; }

    os::linux_clock::LinuxUtcClock clock;
    os::linux_serial::LinuxSerialLine line;
    os::linux_priority::LinuxRealtimePriority priority;
    os::linux_sound::AlsaSound sound;
    os::linux_clock::AdjtimexClock kernelClock;
    os::linux_log::PulseLogFiles pulseLogs;
    os::linux_ports::QtPortList ports;
    os::linux_help::DesktopHelpViewer helpViewer;
    os::linux_service::SystemdServiceManager serviceManager;
    os::linux_file::PosixWholeFiles files;
    // The headless run sleeps until the engine raises it.
    os::linux_event::EventFdSignal engineEvents;
};

}  // namespace ostrel::app
