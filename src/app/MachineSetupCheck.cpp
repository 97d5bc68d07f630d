// Fills the check's sources with the Linux readers and runs it.
#include "app/MachineSetupCheck.h"

#include <cstdlib>

#include <QDir>
#include <QLibraryInfo>

#include "check/SetupCheck.h"
#include "platform/DisplaySession.h"
#include "platform/linux/AdjtimexClock.h"
#include "platform/linux/AlsaSound.h"
#include "platform/linux/ClockNanosleepProbe.h"
#include "platform/linux/LinuxRealtimePriority.h"
#include "platform/linux/LinuxSchedulingLimits.h"
#include "platform/linux/PosixUserGroups.h"
#include "platform/linux/ProcMachineFacts.h"
#include "platform/linux/ProcProcessTable.h"
#include "platform/linux/SerialPort.h"
#include "platform/linux/SysfsPortNode.h"
#include "timing/TickSound.h"

namespace ostrel::app {
namespace {

constexpr const char* kSoundDevice = "default";

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Qt looks for its platform plugins in its own plugin folder, or where QT_PLUGIN_PATH says.
bool waylandPluginInstalled() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files).isEmpty();
}

check::DesktopFacts desktopFacts() {
    return {environmentValue("DISPLAY"), environmentValue("WAYLAND_DISPLAY"), environmentValue("QT_QPA_PLATFORM"),
            platform::missingDisplayReason(), waylandPluginInstalled()};
}

}  // namespace

check::CheckReport checkThisMachine(const std::string& portName) {
    platform::linux_ports::SysfsPortNode nodes;
    platform::linux_users::PosixUserGroups users;
    platform::linux_proc::ProcProcessTable processes;
    platform::linux_priority::LinuxRealtimePriority priority;
    platform::linux_priority::LinuxSchedulingLimits limits;
    platform::linux_clock::ClockNanosleepProbe wakeUps;
    platform::linux_proc::ProcMachineFacts machine;
    platform::linux_clock::AdjtimexClock clock;
    check::CheckSources sources{
        platform::linux_serial::devicePathForPort,
        platform::linux_serial::openSerialDevice,
        platform::linux_serial::closeSerialDevice,
        nodes,
        users,
        processes,
        priority,
        limits,
        wakeUps,
        machine,
        clock,
        [] { return platform::linux_sound::AlsaSound(kSoundDevice, timing::kTickSound).isOpen(); },
        kSoundDevice,
        desktopFacts,
    };
    return check::runSetupCheck(portName, sources);
}

}  // namespace ostrel::app
