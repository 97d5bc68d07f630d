// Judges the clock's discipline from adjtimex and the time services that run.
#include "check/ClockCheck.h"

#include <array>
#include <string_view>

#include "pulse/PulseSchedule.h"
#include "text/DurationText.h"

namespace ostrel::check {
namespace {

// Turns the kernel's clock state and the list of running processes into the report's clock line.
// The table of known services is searched first, and the entry found gives both the name to show
// and the command to offer. The verdict then depends on three things: whether such a service runs,
// whether the kernel calls the clock synchronized, and whether either error reaches its limit.
struct TimeService {
    // Compared for equality, so the name must be in its cut form: "systemd-timesyncd" has 17
    // characters and is listed as "systemd-timesyn".
    std::string_view processName;  // as /proc/<pid>/comm gives it: 15 characters at most
    const char* shownName;
    const char* statusCommand;  // shows what the service thinks of the clock
};

constexpr std::array<TimeService, 5> kTimeServices{{
    {"chronyd", "chronyd", "chronyc tracking; chronyc sources -v"},
    {"systemd-timesyn", "systemd-timesyncd", "timedatectl timesync-status"},
    {"ntpd", "ntpd", "ntpq -p"},
    {"ptp4l", "ptp4l", "sudo pmc -u -b 0 'GET TIME_STATUS_NP'"},
    {"phc2sys", "phc2sys", "sudo pmc -u -b 0 'GET TIME_STATUS_NP'"},
}};

const char* leapText(os::KernelClockState::Leap leap) {
    switch (leap) {
        case os::KernelClockState::Leap::InsertArmed:
            return "; a leap second is to be inserted at the end of this UTC day";
        case os::KernelClockState::Leap::DeleteArmed:
            return "; a leap second is to be deleted at the end of this UTC day";
        case os::KernelClockState::Leap::InProgress:
            return "; a leap second is in progress";
        case os::KernelClockState::Leap::None:
            break;
    }
    return "";
}

}  // namespace

CheckLine clockCheck(const os::KernelClockState& state, const std::vector<os::ProcessInfo>& running) {
    // Points into the static table. The first match in table order wins, whatever the order of the
    // processes: with ptp4l and phc2sys both running, ptp4l is shown.
    const TimeService* service = nullptr;
    for (const TimeService& candidate : kTimeServices)
        for (const os::ProcessInfo& process : running)
            if (!service && process.name == candidate.processName)
                service = &candidate;

    CheckLine line{"clock", Verdict::Ok, {}, {}};
    line.found = state.unsynchronized ? "not synchronized" : "synchronized";
    line.found += ", maximum error " + text::durationText(std::chrono::microseconds(state.maxErrorUs)) +
                  ", estimated error " + text::durationText(std::chrono::microseconds(state.estErrorUs)) + ", " +
                  pulse::taiOffsetWords(state.taiOffsetSeconds) +
                  ", time service: " + (service ? service->shownName : "none");
    // Either error is enough, and reaching a limit counts: an estimated error of 1000 µs is large,
    // 999 µs is not.
    const bool large =
        state.estErrorUs >= kLargeEstimatedError.count() || state.maxErrorUs >= kLargeMaximumError.count();
    // Tested first, so a clock that the kernel still calls synchronized also gets a warning when
    // no listed service runs.
    if (!service) {
        line.verdict = Verdict::Warn;
        line.found += ": nothing keeps the clock on UTC";
        line.fix = "sudo apt-get install chrony";
    } else if (state.unsynchronized || large) {
        line.verdict = Verdict::Warn;
        line.found += state.unsynchronized ? ": the service has not synchronized the clock (yet)"
                                           : ": the error is large for edges on the second";
        line.fix = service->processName == "systemd-timesyn" && !state.unsynchronized
                       ? "sudo apt-get install chrony   (it keeps the clock closer than systemd-timesyncd)"
                       : service->statusCommand;
    }
    // Added after the verdict is settled, so an armed leap second is told but never causes a
    // warning.
    line.found += leapText(state.leap);
    return line;
}

}  // namespace ostrel::check
