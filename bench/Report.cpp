// Formats the phases' figures and the goal lines.
#include "bench/Report.h"

#include <cmath>
#include <cstdio>

#include "pulse/PulseShape.h"

namespace ostrel::bench {
namespace {

using std::chrono::nanoseconds;

// Divides as floating point, so fractions survive: 1,500 ns gives 1.5. Durations in coarser units,
// such as the goals in microseconds, convert to nanoseconds on the way in without loss.
double micros(nanoseconds value) { return static_cast<double>(value.count()) / 1e3; }
double millis(nanoseconds value) { return static_cast<double>(value.count()) / 1e6; }
// Compared as printed, to a tenth of a microsecond: closer than that is noise of the clock read.
long tenthsOfMicros(nanoseconds value) { return std::lround(static_cast<double>(value.count()) / 100.0); }

// Both strings are nine characters wide, so the text after a verdict starts in the same column
// whether the goal was met or not.
const char* verdict(bool met) { return met ? "[met]    " : "[NOT met]"; }

// One row of the table in printPhase. The field widths repeat those of the header printed there,
// so a column changed in one place must be changed in the other.
void printPulses(const char* kind, const PulseFigures& pulses) {
    const Percentiles& p = pulses.entry;
    std::printf("  %-12s %6zu %8.1f %8.1f %8.1f %8.1f %9.1f %7lld %7lld\n", kind, p.count, micros(p.min), micros(p.p50),
                micros(p.p99), micros(p.p999), micros(p.max), static_cast<long long>(pulses.missedSeconds),
                static_cast<long long>(pulses.doubledSeconds));
}

// Both percentiles must hold. Rounding first keeps the verdict in step with the printed figures:
// 12,340 ns against 12,260 ns both become 123 tenths, print as 12.3 and count as equal, though the
// engine is 80 ns later.
bool noWorse(const Percentiles& engine, const Percentiles& reference) {
    return tenthsOfMicros(engine.p50) <= tenthsOfMicros(reference.p50) &&
           tenthsOfMicros(engine.p99) <= tenthsOfMicros(reference.p99);
}

void printLatenessGoal(const char* kind, const Percentiles& engine, const Percentiles& reference) {
    std::printf("  %s %s lateness p50 and p99 no worse than the reference: %.1f / %.1f us against %.1f / %.1f us\n",
                verdict(noWorse(engine, reference)), kind, micros(engine.p50), micros(engine.p99),
                micros(reference.p50), micros(reference.p99));
}

// Without the count check, a phase that measured no ping could pass on figures that stand for
// nothing. The maximum is judged beside p99, so one long stall of the window is enough to fail.
bool windowGoalMet(const Percentiles& waits) {
    return waits.count > 0 && waits.p99 <= kWindowWaitP99Goal && waits.max <= kWindowWaitMaxGoal;
}

}  // namespace

void printMachineFloor(const MachineFloor& floor, std::chrono::seconds duration) {
    const double spunSeconds = std::chrono::duration<double>(floor.spun).count();
    // Rates are taken over the time actually spun, not the phase's wall time, because the thread
    // spins for just a part of each second. 50 gaps in 2.5 s of spinning give 20.0; a floor that
    // spun for no time gives 0.0 instead of a division by zero.
    const auto perSecond = [&](std::int64_t count) {
        return spunSeconds > 0 ? static_cast<double>(count) / spunSeconds : 0.0;
    };
    std::printf(
        "\nmachine floor: a thread that only reads the clock at SCHED_FIFO%s, %lld ms of each second "
        "for %lld s\n",
        floor.realTime ? "" : " (NOT granted)", static_cast<long long>(kSpinPerSecond.count()),
        static_cast<long long>(duration.count()));
    std::printf(
        "  gaps between readings per second of spinning: > 10 us %.1f, > 100 us %.1f, > 1 ms %.2f; "
        "longest %.1f us; steal counter meanwhile %.2f s\n",
        perSecond(floor.gapsOver10us), perSecond(floor.gapsOver100us), perSecond(floor.gapsOver1ms),
        micros(floor.longestGap), floor.stealSeconds);
    // Pushes the block out at once. When stdout goes to a file or a pipe it is fully buffered, and
    // the text would otherwise wait there while the next phase runs.
    std::fflush(stdout);
}

// Serves all kinds of phase: what a phase did not measure is an empty optional, an empty list or a
// zero count, and its line is left out. `pulseThread` is the label put before the CPU share of the
// thread that pulses.
void printPhase(const std::string& title, const std::string& pulseThread, const PhaseResult& result) {
    std::printf("\n%s\n", title.c_str());
    std::printf("  DTR-low call entered after its target, us; missed/doubled of %lld whole seconds\n",
                static_cast<long long>(result.figures.spanSeconds));
    std::printf("  %-12s %6s %8s %8s %8s %8s %9s %7s %7s\n", "pulse", "n", "min", "p50", "p99", "p99.9", "max",
                "missed", "doubled");
    printPulses("edge", result.figures.edge);
    printPulses("pre-trigger", result.figures.preTrigger);
    std::printf("  CPU: whole process %.2f %% of one core", result.processCpuShare * 100.0);
    if (result.pulseThreadCpuShare)
        std::printf("; %s %.2f %%", pulseThread.c_str(), *result.pulseThreadCpuShare * 100.0);
    // When the GUI thread itself pulses, both shares are the same figure and one mention is
    // enough. An empty pulse share compares unequal to a present GUI share, so the GUI figure is
    // still printed then.
    if (result.guiThreadCpuShare && result.guiThreadCpuShare != result.pulseThreadCpuShare)
        std::printf("; GUI thread %.2f %%", *result.guiThreadCpuShare * 100.0);
    std::printf("\n");
    // Empty for a phase that ran without a window. The first number is the pings whose wait was
    // recorded, the second those posted; a difference means that some waits are missing from the
    // percentiles.
    if (result.windowWaits.count > 0) {
        const Percentiles& w = result.windowWaits;
        std::printf("  window: %zu of %zu pings (one per 10 ms) waited p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    w.count, result.pingsPosted, millis(w.p50), millis(w.p99), millis(w.max));
    }
    std::printf("  machine: all cores %.1f %% busy over the phase (this process included), steal %.2f s\n",
                result.machine.busyShare * 100.0, result.machine.stealSeconds);
    if (result.spins) {
        const SpinDiagnosis& d = *result.spins;
        std::printf(
            "  spin began before the target: min %.0f us, p50 %.0f us (from %llu warming probes); "
            "longest gap between its looks %.0f us beyond the probe interval\n",
            micros(d.spinLead.min), micros(d.spinLead.p50), static_cast<unsigned long long>(result.probes),
            micros(d.longestGap));
        std::printf(
            "  pulses entered > %lld us late: %zu; woke too late to spin %zu, "
            "lost the CPU while spinning %zu\n",
            static_cast<long long>(kLateThreshold.count()), d.latePulses, d.wokeTooLate, d.stalledSpinning);
    }
    if (!result.latest.empty()) {
        std::printf("  latest pulses:");
        // The two times are subtracted as integers before the conversion: nanoseconds since the
        // epoch are too large for a double to hold exactly, their difference within a phase is
        // not. A target 12,300,000,000 ns after the start prints as 12.3 s in.
        for (const Pulse& pulse : result.latest)
            std::printf(" %.1f us (%s, %.1f s in)", micros(pulse.entry), pulse.edge ? "edge" : "pre-trigger",
                        static_cast<double>(pulse.targetNs - result.beginNs) * 1e-9);
        std::printf("\n");
    }
    if (result.windowWaits.count > 0)
        std::printf("  longest window wait posted %.1f s in\n", result.worstWaitAt);
    // Warns when the pulsing is known to have run without real-time priority. An empty value means
    // it could not be told, and prints nothing.
    if (result.ranRealTime && !*result.ranRealTime)
        std::printf("  WARNING: the pulsing ran without SCHED_FIFO\n");
    if (result.dropped > 0)
        std::printf("  WARNING: %zu DTR calls past the recording's room were not kept\n", result.dropped);
    std::fflush(stdout);
}

// CPU, p99.9 and window wait are judged from the engine's phase alone, against fixed limits. The
// lateness goals are relative and need the reference phase of the same run.
void printEngineGoals(const PhaseResult& engine, const std::optional<PhaseResult>& reference) {
    std::printf("\ngoals of the engine%s:\n", reference ? ", beside the reference of this run" : "");
    // Falls back to the whole process when the thread's own share is missing. That figure includes
    // the other threads, so the goal becomes harder to meet, not easier. A share of 0.0123 becomes
    // 1.23 %.
    const double cpuPercent = engine.pulseThreadCpuShare.value_or(engine.processCpuShare) * 100.0;
    std::printf("  %s CPU <= %.0f %% of one core: engine thread %.2f %% (whole process %.2f %%)\n",
                verdict(cpuPercent <= kEngineCpuGoalPercent), kEngineCpuGoalPercent, cpuPercent,
                engine.processCpuShare * 100.0);
    if (reference) {
        printLatenessGoal("edge", engine.figures.edge.entry, reference->figures.edge.entry);
        printLatenessGoal("pre-trigger", engine.figures.preTrigger.entry, reference->figures.preTrigger.entry);
    } else {
        // With nothing to compare against, the goal is marked as not applicable, so that it reads
        // neither as met nor as failed.
        std::printf("  [n/a]     lateness no worse than the reference: no reference in this run\n");
    }
    const Percentiles& edge = engine.figures.edge.entry;
    const Percentiles& pre = engine.figures.preTrigger.entry;
    // One verdict covers both pulses, so the worse one decides. Unlike noWorse, this compares the
    // unrounded durations: a value 40 ns over the limit fails although it prints as the limit
    // itself.
    std::printf(
        "  %s p99.9 <= %lld us for both pulses: edge %.1f, pre-trigger %.1f us "
        "(a goal for long runs: n = %zu / %zu, below 1000 p99.9 is the max)\n",
        verdict(edge.p999 <= kP999Goal && pre.p999 <= kP999Goal), static_cast<long long>(kP999Goal.count()),
        micros(edge.p999), micros(pre.p999), edge.count, pre.count);
    const Percentiles& waits = engine.windowWaits;
    std::printf("  %s window wait p99 <= %lld ms and max <= %lld ms: %.2f / %.2f ms", verdict(windowGoalMet(waits)),
                static_cast<long long>(kWindowWaitP99Goal.count()), static_cast<long long>(kWindowWaitMaxGoal.count()),
                millis(waits.p99), millis(waits.max));
    // Printed for comparison; the reference's waits have no part in the verdict before them.
    if (reference)
        std::printf(" (reference: %.2f / %.2f ms)", millis(reference->windowWaits.p99),
                    millis(reference->windowWaits.max));
    std::printf("\n");
    std::fflush(stdout);
}

namespace {

// Stalls per second of spinning, of the trailing spins and of the floor's beside them.
void printTrailingSpins(const std::vector<WireResult>& results) {
    for (const WireResult& r : results) {
        // An instant pulse has no width to wait out, hence no trailing spin to report.
        if (r.variant.width.count() == 0)
            continue;
        const TrailingDiagnosis& t = r.trailing;
        const double spun = std::chrono::duration<double>(t.spun).count();
        // Takes the seconds as an argument because three different spinning times are used below:
        // the trailing spins', the leading spins' and the floor's. Dividing by each one's own time
        // makes them comparable: 3 stalls in 0.5 s and 60 in 10 s are both 6.0 per second.
        const auto rate = [](std::int64_t count, double seconds) {
            return seconds > 0 ? static_cast<double>(count) / seconds : 0.0;
        };
        std::printf(
            "  trailing at %lld ms: width > %lld us too long %zu (woke after its aim %zu, lost the CPU while "
            "spinning %zu); spin began p50 %.1f us before the call; the call itself p50 %.2f, max %.2f us; "
            "spun %.3f s, stalls per second spun > 100 us %.1f, > 1 ms %.2f, longest %.1f us\n",
            static_cast<long long>(r.variant.width.count()), static_cast<long long>(kLateThreshold.count()),
            t.latePulses, t.wokeTooLate, t.stalledSpinning, micros(t.spinLead.p50), micros(t.call.p50),
            micros(t.call.max), spun, rate(t.gapsOver100us, spun), rate(t.gapsOver1ms, spun), micros(t.longestGap));
        const double leadingSpun = std::chrono::duration<double>(r.spins.spun).count();
        std::printf("    its leading spins: spun %.3f s, stalls per second spun > 100 us %.1f, > 1 ms %.2f\n",
                    leadingSpun, rate(r.spins.gapsOver100us, leadingSpun), rate(r.spins.gapsOver1ms, leadingSpun));
        // The floor is optional; a result without one ends after its leading spins.
        if (!r.floor)
            continue;
        const double floorSpun = std::chrono::duration<double>(r.floor->spun).count();
        std::printf(
            "    machine floor beside it (SCHED_FIFO one below the engine%s, last core): spun %.1f s, stalls per "
            "second spun > 100 us %.1f, > 1 ms %.2f, longest %.1f us\n",
            r.floor->realTime ? "" : ", NOT granted", floorSpun, rate(r.floor->gapsOver100us, floorSpun),
            rate(r.floor->gapsOver1ms, floorSpun), micros(r.floor->longestGap));
    }
}

// Warming and compensation on: the leading edge and the width held, per width.
void printWidths(const std::vector<WireResult>& results) {
    std::printf(
        "\n  pulse width: warming and compensation on; 1 PPS and pre-trigger up to %lld ms, 1 PPS alone above;\n"
        "  width error = the DTR-high ioctl's return minus the DTR-low one's, less the width set, us\n",
        static_cast<long long>(pulse::kMaxPulseWidthWithPreTrigger.count()));
    std::printf("  %6s %5s %9s %9s %9s %9s %9s %9s %8s\n", "width", "n", "compl p50", "compl p99", "width p50",
                "width p99", "width min", "width max", "CPU %");
    bool met = true;
    for (const WireResult& r : results) {
        if (!r.variant.warming || !r.variant.compensate || r.variant.period.count() != 0)
            continue;
        std::printf("  %3lld ms %5zu %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %8.2f\n",
                    static_cast<long long>(r.variant.width.count()), r.completion.count, micros(r.completion.p50),
                    micros(r.completion.p99), micros(r.widthError.p50), micros(r.widthError.p99),
                    micros(r.widthError.min), micros(r.widthError.max), r.engineCpuPercent.value_or(-1.0));
        // An instant pulse has no width to hold: its error is the trailing call's own time.
        if (r.variant.width.count() == 0)
            continue;
        met = met && r.widthError.count > 0 && std::chrono::abs(r.widthError.p50) <= kWidthErrorP50Goal &&
              r.widthError.p99 <= kWidthErrorP99Goal && r.engineCpuPercent.value_or(100.0) <= kEngineCpuGoalPercent;
    }
    std::printf(
        "  %s width error p50 within %lld us and p99 <= %lld us, engine thread CPU <= %.0f %% of one core, "
        "at every width set\n",
        verdict(met), static_cast<long long>(kWidthErrorP50Goal.count()),
        static_cast<long long>(kWidthErrorP99Goal.count()), kEngineCpuGoalPercent);
    printTrailingSpins(results);
}

}  // namespace

void printWindowWidths(const std::vector<WindowWidth>& widths, std::chrono::seconds perWidth) {
    std::printf(
        "\nengine behind the window, pulse width: CPulseDlg started as above, %lld s per width, on the recording\n"
        "  line; 1 PPS and pre-trigger up to %lld ms, 1 PPS alone above; width error = the DTR-high call's return\n"
        "  minus the DTR-low one's, less the width set, us; of it, the DTR-high call's entry after the DTR-low\n"
        "  return plus the width (entered) and its own duration (call), p50; edge = the DTR-low call's entry\n"
        "  after its second, p50 / p99; GUI %% counts the pings it answers every 10 ms\n",
        static_cast<long long>(perWidth.count()), static_cast<long long>(pulse::kMaxPulseWidthWithPreTrigger.count()));
    std::printf("  %6s %5s %9s %9s %9s %9s %8s %6s %13s %8s %8s\n", "width", "n", "width p50", "width p99", "width min",
                "width max", "entered", "call", "edge", "engine %", "GUI %");
    bool met = !widths.empty();
    for (const WindowWidth& w : widths) {
        const Percentiles error = w.result.widthError.value_or(Percentiles{});
        const Percentiles& edge = w.result.figures.edge.entry;
        const double engine = w.result.pulseThreadCpuShare.value_or(1.0) * 100;
        std::printf("  %3lld ms %5zu %9.2f %9.2f %9.2f %9.2f %8.2f %6.2f %6.2f/%6.2f %8.2f %8.2f\n",
                    static_cast<long long>(w.width.count()), error.count, micros(error.p50), micros(error.p99),
                    micros(error.min), micros(error.max), micros(w.result.trailingEntry.value_or(Percentiles{}).p50),
                    micros(w.result.trailingCall.value_or(Percentiles{}).p50), micros(edge.p50), micros(edge.p99),
                    engine, w.result.guiThreadCpuShare.value_or(-0.01) * 100);
        met = met && error.count > 0 && std::chrono::abs(error.p50) <= kWidthErrorP50Goal &&
              error.p99 <= kWidthErrorP99Goal && engine <= kEngineCpuGoalPercent;
    }
    std::printf(
        "  %s width error p50 within %lld us and p99 <= %lld us, engine thread CPU <= %.0f %%, at every width\n",
        verdict(met), static_cast<long long>(kWidthErrorP50Goal.count()),
        static_cast<long long>(kWidthErrorP99Goal.count()), kEngineCpuGoalPercent);
}

void printEachWidthError(const std::vector<WindowWidth>& widths) {
    for (const WindowWidth& w : widths) {
        std::printf("  %lld ms, each pulse's width error in order, us:", static_cast<long long>(w.width.count()));
        for (const nanoseconds error : w.result.widthErrors)
            std::printf(" %.2f", micros(error));
        std::printf("\n");
    }
}

namespace {

// A shorter period means more pulses to wake and spin for in each second, ten at 100 ms against
// one at 1 s, so periods below the threshold have a CPU limit of their own.
double goalCpuPercent(std::chrono::milliseconds period) {
    return period >= kOneCpuGoalPeriod ? kEngineCpuGoalPercent : kFastScheduleCpuGoalPercent;
}

// 1 PPS alone on the grid of each period: the leading edge against the 1 s row's, the places, the CPU.
void printSchedules(const std::vector<WireResult>& results) {
    // The row the other periods are measured against. The loop does not stop at a match, so the
    // last 1 s row wins if there are several.
    const WireResult* second = nullptr;
    for (const WireResult& r : results)
        if (r.variant.period == std::chrono::seconds{1})
            second = &r;
    // Without a 1 s row, the instant pulse off the schedules with warming and compensation on
    // stands in for it.
    if (!second)
        for (const WireResult& r : results)
            if (r.variant.warming && r.variant.compensate && r.variant.width.count() == 0 &&
                r.variant.period.count() == 0)
                second = &r;
    bool any = false;
    for (const WireResult& r : results)
        any = any || r.variant.period.count() != 0;
    // Nothing is printed, not even the heading, when no schedule was run or no row can serve as
    // the base. Below this line `second` may be dereferenced.
    if (!any || !second)
        return;
    std::printf(
        "\nschedules: 1 PPS alone on the grid of each period, warming and compensation on; each place of the\n"
        "  grid counted on the wire: missed = a place with no DTR-low call, doubled = one with two or more;\n"
        "  engine = the places the engine itself reported missed (woke past half a period);\n"
        "  completion = the DTR-low ioctl returned, after its place, us; CPU = the engine thread's, %% of one core\n");
    std::printf("  %7s %7s %6s %9s %9s %9s %7s %8s %7s %7s %10s %16s\n", "period", "places", "n", "compl p50",
                "compl p99", "compl max", "missed", "doubled", "engine", "CPU %", "spin p50", "late (woke/spin)");
    for (const WireResult& r : results) {
        if (r.variant.period.count() == 0)
            continue;
        std::printf("  %4lld ms %7lld %6zu %9.2f %9.2f %9.2f %7lld %8lld %7zu %7.2f %10.1f %6zu (%zu/%zu)%s\n",
                    static_cast<long long>(r.variant.period.count()), static_cast<long long>(r.grid.places),
                    r.grid.pulses.completion.count, micros(r.grid.pulses.completion.p50),
                    micros(r.grid.pulses.completion.p99), micros(r.grid.pulses.completion.max),
                    static_cast<long long>(r.grid.pulses.missedSeconds),
                    static_cast<long long>(r.grid.pulses.doubledSeconds), r.engineMissed,
                    r.engineCpuPercent.value_or(-1.0), micros(r.spins.spinLead.p50), r.spins.latePulses,
                    r.spins.wokeTooLate, r.spins.stalledSpinning, r.realTime ? "" : "  NOT SCHED_FIFO");
    }
    const nanoseconds secondP50 =
        second->variant.period.count() != 0 ? second->grid.pulses.completion.p50 : second->completion.p50;
    for (const WireResult& r : results) {
        // Compares addresses, not periods: the chosen base row is left out because its distance
        // from itself would be zero. Its places and CPU appear in the table alone.
        if (r.variant.period.count() == 0 || &r == second)
            continue;
        const Percentiles& completion = r.grid.pulses.completion;
        // Distance in either direction counts, so a median that is earlier than the base by too
        // much fails as well. Medians of 12.0 and 10.5 us are 1.5 us apart whichever is the base.
        const bool p50Met =
            completion.count > 0 && std::chrono::abs(completion.p50 - secondP50) <= kScheduleP50FromSecond;
        // Despite their names, the two counters hold places of the grid here, not whole seconds. A
        // grid with no places has none missed either, so it must be ruled out separately.
        const bool placesMet =
            r.grid.places > 0 && r.grid.pulses.missedSeconds == 0 && r.grid.pulses.doubledSeconds == 0;
        const double cpuGoal = goalCpuPercent(r.variant.period);
        // An unmeasured CPU share fails the goal, and the line then shows -1.00 as its figure.
        const bool cpuMet = r.engineCpuPercent && *r.engineCpuPercent <= cpuGoal;
        std::printf(
            "  %lld ms: %s p50 within %.1f us of the 1 s row's (%.2f against %.2f us); %s no place missed or "
            "doubled; %s CPU <= %.0f %% (%.2f %%)\n",
            static_cast<long long>(r.variant.period.count()), verdict(p50Met), micros(kScheduleP50FromSecond),
            micros(completion.p50), micros(secondP50), verdict(placesMet), verdict(cpuMet), cpuGoal,
            r.engineCpuPercent.value_or(-1.0));
    }
}

}  // namespace

void printWireGrid(const std::vector<WireResult>& results, std::chrono::seconds perVariant) {
    // The heading takes the device name from the first result, so there must be one.
    if (results.empty())
        return;
    std::printf(
        "\nwire: the engine on a real pseudo-terminal (%s) through LinuxPlatform's serial line, "
        "1 PPS and pre-trigger, %lld s per variant;\n",
        results.front().device.c_str(), static_cast<long long>(perVariant.count()));
    std::printf(
        "  each DTR ioctl timed at entry and return by the preloaded shim. A pseudo-terminal refuses\n"
        "  TIOCMBIC/TIOCMBIS (ENOTTY): the shim still makes the real call, so the kernel's tty ioctl\n"
        "  path runs, then answers success. Warming off: the shim answers the engine's TIOCMGET probes\n"
        "  itself, and none enters the kernel.\n");
    std::printf("  completion = the DTR-low ioctl returned, after its target, us (both pulses together)\n");
    std::printf("  %-8s %-12s %5s %9s %9s %9s %10s %9s %9s %8s %8s\n", "warming", "compensate", "n", "compl p50",
                "compl p99", "compl max", "entry p50", "call p50", "estimate", "missed", "doubled");
    // The main table holds the variants that differ in warming and compensation alone; those with
    // a width or a period have their own tables further down. Missed and doubled are summed over
    // both pulses, so a second lacking its edge and its pre-trigger counts as 2.
    for (const WireResult& r : results) {
        if (r.variant.width.count() != 0 || r.variant.period.count() != 0)
            continue;
        std::printf("  %-8s %-12s %5zu %9.2f %9.2f %9.2f %10.2f %9.2f %9.2f %8lld %8lld\n",
                    r.variant.warming ? "on" : "off", r.variant.compensate ? "on" : "off", r.completion.count,
                    micros(r.completion.p50), micros(r.completion.p99), micros(r.completion.max), micros(r.entry.p50),
                    micros(r.lowCallP50), micros(r.estimateP50),
                    static_cast<long long>(r.figures.edge.missedSeconds + r.figures.preTrigger.missedSeconds),
                    static_cast<long long>(r.figures.edge.doubledSeconds + r.figures.preTrigger.doubledSeconds));
    }
    // Variants with a width are included here, as only the schedules are skipped. The two probe
    // counts tell whether warming took effect: forwarded probes reached the kernel, the others
    // were answered by the shim.
    for (const WireResult& r : results) {
        if (r.variant.period.count() != 0)
            continue;
        std::printf(
            "  warming %-3s compensate %-3s: %llu DTR calls refused by the device and answered, probes "
            "%llu into the kernel, %llu answered by the shim; entered > 20 us late %zu (woke too late "
            "%zu, lost the CPU while spinning %zu)%s%s\n",
            r.variant.warming ? "on" : "off", r.variant.compensate ? "on" : "off",
            static_cast<unsigned long long>(r.refusedAnswered), static_cast<unsigned long long>(r.probesForwarded),
            static_cast<unsigned long long>(r.probesDropped), r.spins.latePulses, r.spins.wokeTooLate,
            r.spins.stalledSpinning, r.realTime ? "" : "; NOT SCHED_FIFO",
            r.droppedRecords > 0 ? "; records dropped" : "");
    }
    // The completion goal applies with both corrections on; the other combinations are in the
    // table for comparison. A variant without a single completed call cannot meet it.
    for (const WireResult& r : results) {
        if (!r.variant.warming || !r.variant.compensate || r.variant.width.count() != 0 ||
            r.variant.period.count() != 0)
            continue;
        const bool met = r.completion.count > 0 && r.completion.p50 <= kWireP50Goal && r.completion.p99 <= kWireP99Goal;
        std::printf(
            "  %s with warming and compensation on, completion p50 <= %lld us and p99 <= %lld us: "
            "%.2f / %.2f us\n",
            verdict(met), static_cast<long long>(kWireP50Goal.count()), static_cast<long long>(kWireP99Goal.count()),
            micros(r.completion.p50), micros(r.completion.p99));
    }
    printWidths(results);
    printSchedules(results);
    // Covers the tables of printWidths and printSchedules too, which do not flush by themselves.
    std::fflush(stdout);
}

}  // namespace ostrel::bench
