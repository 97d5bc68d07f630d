// Fills the check's sources with the Linux readers and runs it.
#include "app/MachineSetupCheck.h"

#include <cstdlib>

#include <QDir>
#include <QLibraryInfo>

#include "check/SetupCheck.h"
#include "os/linux/clock/AdjtimexClock.h"
#include "os/linux/sound/AlsaSound.h"
#include "os/linux/clock/ClockNanosleepProbe.h"
#include "os/linux/desktop/DisplaySession.h"
#include "os/linux/scheduling/LinuxRealtimePriority.h"
#include "os/linux/scheduling/LinuxSchedulingLimits.h"
#include "os/linux/system/PosixUserGroups.h"
#include "os/linux/system/ProcMachineFacts.h"
#include "os/linux/system/ProcProcessTable.h"
#include "os/linux/serial/SerialPort.h"
#include "os/linux/serial/SysfsPortNode.h"
#include "timing/TickSound.h"

namespace ostrel::app {
namespace {

// Gathers what the setup check needs to know about the machine it runs on and returns the finished
// report. The readers live only for one call of checkThisMachine, so two calls share no state
// here. Desktop facts and the sound test go in as callables, so they are worked out when the check
// asks for them.
constexpr const char* kSoundDevice = "default";

std::string environmentValue(const char* name) {
    // getenv gives null for an unset variable, which std::string must not be built from; unset and
    // set-but-empty therefore both read as "".
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Qt looks for its platform plugins in its own plugin folder, or where QT_PLUGIN_PATH says.
bool waylandPluginInstalled() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    // One matching file is enough, and a missing folder lists nothing, so it reads as not
    // installed.
    return !platforms.entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files).isEmpty();
}

check::DesktopFacts desktopFacts() {
    // Filled by position: the first three are all strings, so swapping two would still compile and
    // mislabel the facts.
    return {environmentValue("DISPLAY"), environmentValue("WAYLAND_DISPLAY"), environmentValue("QT_QPA_PLATFORM"),
            os::missingDisplayReason(), waylandPluginInstalled()};
}

}  // namespace

check::CheckReport checkThisMachine(const std::string& portName) {
    os::linux_ports::SysfsPortNode nodes;
    os::linux_users::PosixUserGroups users;
    os::linux_proc::ProcProcessTable processes;
    os::linux_priority::LinuxRealtimePriority priority;
    os::linux_priority::LinuxSchedulingLimits limits;
    os::linux_clock::ClockNanosleepProbe wakeUps;
    os::linux_proc::ProcMachineFacts machine;
    os::linux_clock::AdjtimexClock clock;
    // Declared after the readers, so it is destroyed before them.
    check::CheckSources sources{
        os::linux_serial::devicePathForPort,
        os::linux_serial::openSerialDevice,
        os::linux_serial::closeSerialDevice,
        nodes,
        users,
        processes,
        priority,
        limits,
        wakeUps,
        machine,
        clock,
        [] {
            // A temporary: the sound is opened for this one question and released before the
            // answer is returned.
            return os::linux_sound::AlsaSound(kSoundDevice, timing::kTickSound, timing::kBeepFrequencyHz,
                                              timing::kBeepDuration)
                .isOpen();
        },
        kSoundDevice,
        desktopFacts,
    };
    return check::runSetupCheck(portName, sources);
}

}  // namespace ostrel::app
