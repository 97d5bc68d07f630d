// The Linux implementation of every operating-system fact the program's parts
// take, made once and handed out as the bundles each part takes. The few
// others the entry points use themselves are in parts/EntryPointParts.h;
// nothing outside parts/ names os/linux.
#pragma once

#include <string>

#include "os/linux/clock/AdjtimexClock.h"
#include "os/linux/clock/LinuxUtcClock.h"
#include "os/linux/scheduling/DmaLatencyLimit.h"
#include "os/linux/scheduling/LinuxRealtimePriority.h"
#include "os/linux/serial/LinuxLineEchoes.h"
#include "os/linux/serial/LinuxSerialLine.h"
#include "os/linux/serial/LinuxSerialWriter.h"
#include "os/linux/serial/QtPortList.h"
#include "os/linux/serial/SysfsPortNode.h"
#include "os/linux/sound/AlsaSound.h"
#include "os/linux/system/EventFdSignal.h"
#include "os/linux/system/PosixWholeFiles.h"
#include "os/linux/system/PulseLogFile.h"
#include "os/linux/system/SystemdServiceManager.h"
#include "run/RunServices.h"
#include "timing/EngineServices.h"

namespace ostrel::parts {

class SystemParts {
public:
    // `applicationName` names the pulse log's folder; the tick plays on `soundDevice`.
    explicit SystemParts(const std::string& applicationName, const std::string& soundDevice = "default");
    SystemParts(const SystemParts&) = delete;
    SystemParts& operator=(const SystemParts&) = delete;

    timing::EngineServices engineServices() { return {clock, line, sound, priority, kernelClock}; }
    run::RunServices runServices() {
        return {line,    clock,         kernelClock,  pulseLogs, lineEchoes, portNodes, engineServices(),
                &writer, &messageClock, &latencyLimit};
    }

    os::linux_clock::LinuxUtcClock clock;
    os::linux_serial::LinuxSerialLine line;
    // The time message's thread sleeps on a clock of its own, so that waking
    // it never wakes the pulse thread; its writes are timed on it.
    os::linux_clock::LinuxUtcClock messageClock;
    os::linux_serial::LinuxSerialWriter writer{messageClock};
    os::linux_serial::LinuxLineEchoes lineEchoes;
    os::linux_priority::DmaLatencyLimit latencyLimit;
    os::linux_ports::SysfsPortNode portNodes;
    os::linux_priority::LinuxRealtimePriority priority;
    os::linux_clock::AdjtimexClock kernelClock;  // before the sound, whose thread reads it
    os::linux_sound::AlsaSound sound;
    os::linux_log::PulseLogFiles pulseLogs;
    os::linux_ports::QtPortList ports;
    os::linux_service::SystemdServiceManager serviceManager;
    os::linux_file::PosixWholeFiles files;
    // The headless run sleeps until the engine raises it.
    os::linux_event::EventFdSignal engineEvents;
};

}  // namespace ostrel::parts
