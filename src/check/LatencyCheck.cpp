// Summarizes measured wake-ups and says what they mean for the edge.
#include "check/LatencyCheck.h"

#include <algorithm>

#include "status/NearestRank.h"
#include "text/DurationText.h"
#include "text/PriorityGrantName.h"
#include "timing/WakeGuard.h"

namespace ostrel::check {
namespace {

// Reduces the measured wake-up delays to a median, a 99th percentile and a maximum, then judges
// them against the smallest and largest guard the engine keeps before an edge. The maximum alone
// decides between ok and warn, so a single late wake-up is enough to warn. The 99th percentile
// only chooses the wording, and the grant and machine facts choose the fix.
std::string isolationText(const os::MachineFacts& machine) {
    if (machine.isolcpus.empty() && machine.nohzFull.empty())
        return "none";
    std::string text;
    if (!machine.isolcpus.empty())
        text += "isolcpus=" + machine.isolcpus;
    // The space goes in only when both are set, as in "isolcpus=1 nohz_full=1".
    if (!machine.nohzFull.empty())
        text += (text.empty() ? "" : " ") + std::string("nohz_full=") + machine.nohzFull;
    return text;
}

}  // namespace

std::optional<WakeLatencySummary> summarizeWakeLatency(std::vector<std::chrono::nanoseconds> lateness) {
    // An empty list has no last element to read as the maximum, so it must leave here.
    if (lateness.empty())
        return std::nullopt;
    // The vector is this function's own copy, so sorting leaves the caller's order alone. The
    // maximum is read from the back, which holds only once sorted. Ranks are given in thousandths:
    // 500 for p50, 990 for p99.
    std::sort(lateness.begin(), lateness.end());
    return WakeLatencySummary{lateness.size(), status::nearestRank(lateness, 500), status::nearestRank(lateness, 990),
                              lateness.back()};
}

CheckLine latencyCheck(const std::optional<WakeLatencySummary>& summary, const os::PriorityGrant& grant,
                       const os::MachineFacts& machine, const std::string& realTimeFix) {
    CheckLine line{"latency", Verdict::Ok, {}, {}};
    const std::string setting = std::string("hypervisor: ") + (machine.hypervisor ? "yes" : "no") +
                                ", isolated cores: " + isolationText(machine);
    // Without a summary there are no figures to show, but the machine's setting is still told.
    if (!summary) {
        line.verdict = Verdict::Warn;
        line.found = "no timed sleep came back; " + setting;
        line.fix = "sudo apt-get install linux-image-rt-amd64   (a real-time kernel)";
        return line;
    }
    line.found = "p50 " + text::durationText(summary->p50) + ", p99 " + text::durationText(summary->p99) + ", max " +
                 text::durationText(summary->max) + " late over " + std::to_string(summary->wakeUps) + " wake-ups at " +
                 text::priorityGrantName(grant) + "; " + setting;
    using timing::WakeGuard;
    if (summary->max < WakeGuard::kMinimum) {
        line.found += ": every wake-up within the smallest guard, the edge is set by the spin before it";
        return line;
    }
    // The comparison is strict: a maximum equal to the largest guard already warns.
    if (summary->max < WakeGuard::kMaximum) {
        line.found += ": the guard before each edge widens to cover these, and the spin sets the edge";
        return line;
    }
    line.verdict = Verdict::Warn;
    // With 2000 wake-ups, p99 is the 1980th in order. If that one reaches the largest guard, so do
    // the 20 after it, which makes 21, more than 1 in 100.
    line.found += summary->p99 < WakeGuard::kMaximum
                      ? ": some wake-ups came later than the largest guard (" +
                            text::durationText(WakeGuard::kMaximum) + "); an edge behind such a wake-up is late"
                      : ": more than 1 in 100 wake-ups came later than the largest guard (" +
                            text::durationText(WakeGuard::kMaximum) + "), and so would edges";
    // The first cause that applies gives the fix: missing real-time priority, then a hypervisor,
    // then cores that are not isolated. The real-time kernel is left for a machine that has none
    // of these.
    if (grant.kind != os::PriorityGrant::Kind::RealTime)
        line.fix = realTimeFix;
    else if (machine.hypervisor)
        line.fix = "give the virtual machine dedicated cores, or run on the host";
    else if (machine.isolcpus.empty() && machine.nohzFull.empty())
        line.fix =
            "keep the machine idle while it pulses; or give it a core of its own: isolcpus=1 nohz_full=1 "
            "in GRUB_CMDLINE_LINUX of /etc/default/grub (then: sudo update-grub; reboot), and start it "
            "there: taskset -c 1 ostrelo";
    else
        line.fix =
            "keep the machine idle while it pulses, or: sudo apt-get install linux-image-rt-amd64   (a "
            "real-time kernel)";
    return line;
}

}  // namespace ostrel::check
