// Fills the check's sources with the Linux readers and runs it.
#include "parts/MachineSetupCheck.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <QDir>
#include <QLibraryInfo>

#include "check/SetupCheck.h"
#include "os/linux/clock/AdjtimexClock.h"
#include "os/linux/clock/ClockNanosleepProbe.h"
#include "os/linux/clock/LinuxUtcClock.h"
#include "os/linux/desktop/DisplaySession.h"
#include "os/linux/scheduling/DmaLatencyLimit.h"
#include "os/linux/scheduling/LinuxRealtimePriority.h"
#include "os/linux/scheduling/LinuxSchedulingLimits.h"
#include "os/linux/serial/LinuxLineEchoes.h"
#include "os/linux/serial/LinuxSerialLine.h"
#include "os/linux/serial/SerialPort.h"
#include "os/linux/serial/SysfsPortNode.h"
#include "os/linux/sound/AlsaSound.h"
#include "os/linux/system/PosixUserGroups.h"
#include "os/linux/system/ProcMachineFacts.h"
#include "os/linux/system/ProcProcessTable.h"
#include "timing/TickSound.h"

namespace ostrel::parts {
namespace {

// Collects what the setup check asks of this machine and runs the check on it. The helpers answer
// from environment variables, the effective user and a few file probes; checkThisMachine adds
// Linux readers built for that one call and hands everything to check::runSetupCheck in one
// bundle. The same fixFacts() also serve fittedToThisMachine, so a refusal's command and the
// check's own fixes are fitted to the same user and machine.
constexpr const char* kSoundDevice = "default";

// An unset variable reads as "", the same as an empty one; a std::string must not be built from
// the null that getenv returns.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Qt looks for its platform plugins in its own plugin folder, or where QT_PLUGIN_PATH says.
bool waylandPluginInstalled() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files).isEmpty();
}

// As a shell finds it: an executable file in a folder of PATH; root also finds sbin's.
bool hasCommand(const std::string& command) {
    std::string path = environmentValue("PATH");
    if (::geteuid() == 0)
        path += ":/usr/local/sbin:/usr/sbin:/sbin";
    // With "/usr/bin:/bin" (13 characters) the first pass ends at the colon, 8, and the next
    // starts at 9; there find() gives npos, which min() cuts to 13, so start becomes 14 and the
    // loop stops.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string folder = path.substr(start, end - start);
        // An empty entry, as from "::" or an unset PATH, is skipped, or the command would be
        // sought in the root folder.
        if (!folder.empty() && ::access((folder + "/" + command).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// systemctl --user reaches the user's services through the session bus in the runtime folder.
bool userBusPresent() {
    const std::string runtime = environmentValue("XDG_RUNTIME_DIR");
    return !runtime.empty() && ::access((runtime + "/bus").c_str(), F_OK) == 0;
}

// hasCommand goes in as a function, to be asked about a command by name; the other three facts are
// settled here.
check::FixFacts fixFacts() { return {::geteuid() == 0, hasCommand, ::access("/dev/snd", F_OK) == 0, userBusPresent()}; }

check::DesktopFacts desktopFacts() {
    return {environmentValue("DISPLAY"), environmentValue("WAYLAND_DISPLAY"), environmentValue("QT_QPA_PLATFORM"),
            os::missingDisplayReason(), waylandPluginInstalled()};
}

}  // namespace

check::CheckReport checkThisMachine(const std::string& portName, const std::string& runDevice,
                                    const check::LoopbackAsked& loopback) {
    // The readers are declared before `sources` and so outlive it and the whole run of the check.
    os::linux_serial::LinuxSerialLine line;
    os::linux_ports::SysfsPortNode nodes;
    os::linux_users::PosixUserGroups users;
    os::linux_proc::ProcProcessTable processes;
    os::linux_priority::LinuxRealtimePriority priority;
    os::linux_priority::LinuxSchedulingLimits limits;
    os::linux_clock::ClockNanosleepProbe wakeUps;
    os::linux_proc::ProcMachineFacts machine;
    os::linux_clock::AdjtimexClock clock;
    os::linux_serial::LinuxLineEchoes echoes;
    os::linux_clock::LinuxUtcClock utc;
    os::linux_priority::DmaLatencyLimit latencyLimit;
    // The values are matched to the fields by position, so their order must follow CheckSources.
    check::CheckSources sources{
        line,
        runDevice,
        nodes,
        users,
        processes,
        priority,
        limits,
        wakeUps,
        machine,
        clock,
        [] {
            // The sound is a temporary, built when the check calls this and destroyed once
            // isOpen() has answered.
            return os::linux_sound::AlsaSound(kSoundDevice, timing::kTickSound, timing::kBeepFrequencyHz,
                                              timing::kBeepDuration)
                .isOpen();
        },
        kSoundDevice,
        desktopFacts,
        fixFacts(),
        echoes,
        utc,
        latencyLimit,
    };
    return check::runSetupCheck(portName, sources, loopback);
}

std::string fittedToThisMachine(const std::string& text) { return check::fittedFix(text, fixFacts()); }

}  // namespace ostrel::parts
