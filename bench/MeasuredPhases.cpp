// Runs and times the reference phase, the engine phase and the sleep phase.
#include "bench/MeasuredPhases.h"

#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>

#include "bench/DtrCall.h"
#include "bench/GuiSpinReference.h"
#include "bench/SleepGenerator.h"
#include "bench/ThreadCpu.h"
#include "bench/WindowPing.h"
#include "pulse/PulseShape.h"
#include "res/DialogTemplates.h"
#include "ui/CPulseDlg.h"

namespace ostrel::bench {
namespace {

using namespace std::chrono_literals;

// For a shown window to be mapped and painted before anything is measured.
constexpr std::chrono::milliseconds kSettleTime{300};
// Pings per second, and room to spare.
constexpr std::size_t kPingsPerSecond = 1000 / WindowPing::kInterval.count();
constexpr std::size_t kSparePings = 64;

// A phase's start or end: the real-time clock for the pulses, the monotonic
// clock and the process's CPU time for its CPU share.
struct Stamp {
    timespec realtime;
    timespec monotonic;
    rusage usage;
    CpuTimes machine;

    // Both ends of a phase are stamped in this same order, with /proc/stat read before the clocks.
    static Stamp now() {
        Stamp stamp;
        stamp.machine = readCpuTimes();
        clock_gettime(CLOCK_REALTIME, &stamp.realtime);
        clock_gettime(CLOCK_MONOTONIC, &stamp.monotonic);
        getrusage(RUSAGE_SELF, &stamp.usage);
        return stamp;
    }
};

double toSeconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9; }
double toSeconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

double wallSeconds(const Stamp& begin, const Stamp& end) {
    return toSeconds(end.monotonic) - toSeconds(begin.monotonic);
}

// User and system time of all the process's threads together, so the share can pass 1: 3 s of CPU
// time over 2 s of wall time gives 1.5.
double cpuShare(const Stamp& begin, const Stamp& end) {
    const double cpu = toSeconds(end.usage.ru_utime) + toSeconds(end.usage.ru_stime) - toSeconds(begin.usage.ru_utime) -
                       toSeconds(begin.usage.ru_stime);
    return cpu / wallSeconds(begin, end);
}

// Runs the event loop for `duration`, so that the window keeps living meanwhile.
void runEventLoopFor(std::chrono::milliseconds duration) {
    // The timer can fire only once exec() is running, so a duration of zero still ends the loop
    // rather than leaving it waiting for a quit that came too early.
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Starting at mid-second, far from every target, makes every second of the span whole.
void runEventLoopUntilMidSecond() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const long long intoSecondMs = now.tv_nsec / 1'000'000;
    // At x.200 this waits 300 ms, and at x.700 it waits 800 ms, into the next second. Adding 1500
    // before the remainder keeps the value from going negative late in a second.
    runEventLoopFor(std::chrono::milliseconds{(1500 - intoSecondMs) % 1000});
}

void sleepUntilMidSecond() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Before x.400 the target is this second's middle, otherwise the next one's: at x.450 the
    // sleep lasts 1.05 s. The target therefore always lies more than 100 ms ahead when it is
    // chosen, and being absolute it does not drift with the time taken to get here.
    const timespec target{now.tv_sec + (now.tv_nsec < 400'000'000 ? 0 : 1), 500'000'000};
    clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &target, nullptr);
}

std::size_t pingCapacity(std::chrono::seconds duration) {
    return static_cast<std::size_t>(duration.count()) * kPingsPerSecond + kSparePings;
}

// Fills in what all three phases share, from the line's recording since it was last cleared. It
// has to run before the next phase clears that recording; window waits and thread shares are left
// to the callers.
PhaseResult resultOf(RecordingPortSystem& platform, const Stamp& begin, const Stamp& end) {
    PhaseResult result;
    // The span starts and ends at mid-second, so its outer halves fall away for missed and doubled
    // seconds: from 10.5 to 70.5, the whole seconds are 11 to 69.
    result.figures = analyse(platform.line().calls(), begin.realtime, end.realtime);
    result.processCpuShare = cpuShare(begin, end);
    result.dropped = platform.line().dropped();
    result.probes = platform.line().probes();
    result.machine = machineLoadBetween(begin.machine, end.machine);
    result.latest = latestPulses(platform.line().calls(), kLatestListed);
    result.beginNs = nanosecondsOf(begin.realtime);
    return result;
}

// Run time is cumulative, so the share needs a reading at both ends. If either is absent the
// result is empty, which keeps "not known" apart from a share of zero.
std::optional<double> threadShare(std::optional<std::chrono::nanoseconds> before,
                                  std::optional<std::chrono::nanoseconds> after, const Stamp& begin, const Stamp& end) {
    if (!before || !after)
        return std::nullopt;
    return std::chrono::duration<double>(*after - *before).count() / wallSeconds(begin, end);
}

void addWindowWaits(PhaseResult& result, const WindowPing& ping, const Stamp& begin) {
    result.windowWaits = percentiles(ping.waits());
    result.pingsPosted = ping.posted();
    // Ping times are set against the monotonic stamp here, while `beginNs` comes from the
    // real-time one; the two clocks have different origins and must not be mixed.
    result.worstWaitAt = static_cast<double>(ping.worstPostedNs() - nanosecondsOf(begin.monotonic)) * 1e-9;
}

}  // namespace

PhaseResult runReferencePhase(RecordingPortSystem& platform, std::chrono::seconds duration) {
    CPulseDlg window(platform.windowServices());
    window.create();
    window.show();
    runEventLoopFor(kSettleTime);
    WindowPing ping(pingCapacity(duration));
    GuiSpinReference reference(platform.clock(), window, platform.line(), RecordingLine::kHandle, platform.sound(),
                               GuiSpinReference::Actions{});

    runEventLoopUntilMidSecond();
    // Cleared after the wait for mid-second and just before the first stamp, so that the figures
    // hold only calls made in this phase.
    platform.line().clear();
    const pid_t guiThread = gettid();
    const auto guiCpuBefore = threadRunTime(guiThread);
    const Stamp begin = Stamp::now();
    ping.start();
    reference.start();
    runEventLoopFor(duration);
    // The pulsing stops before the ping does, and both before the end stamp, so the stamps enclose
    // all the work that is measured.
    reference.stop();
    ping.stop();
    const Stamp end = Stamp::now();
    const auto guiCpuAfter = threadRunTime(guiThread);

    PhaseResult result = resultOf(platform, begin, end);
    addWindowWaits(result, ping, begin);
    result.guiThreadCpuShare = threadShare(guiCpuBefore, guiCpuAfter, begin, end);
    // The reference pulses on the thread that also serves the window, so the two shares are one
    // and the same figure.
    result.pulseThreadCpuShare = result.guiThreadCpuShare;
    result.ranRealTime = reference.spunRealTime();
    return result;
}

std::optional<PhaseResult> runEnginePhase(RecordingPortSystem& platform, std::chrono::seconds duration,
                                          std::chrono::milliseconds width) {
    CPulseDlg window(platform.windowServices());
    // An empty result means that the window could not be created or, further down, that no port
    // was open after Start.
    if (!window.create())
        return std::nullopt;
    window.m_shape.width = width;
    window.setItemText(res::IDC_PORT, RecordingLine::kPortName);
    window.setCheckState(res::IDC_1PPS, 1);
    // The box is set either way, so the dialog's initial state does not matter. A width above the
    // limit turns the pre-trigger off, and the phase then has edge pulses only.
    window.setCheckState(res::IDC_PRETRIG, width <= pulse::kMaxPulseWidthWithPreTrigger ? 1 : 0);
    window.setCheckState(res::IDC_TICK, 1);
    window.setCheckState(res::IDC_BEEP, 0);
    window.show();  // so that the time it shows is painted, as on a desktop
    runEventLoopFor(kSettleTime);
    WindowPing ping(pingCapacity(duration));

    runEventLoopUntilMidSecond();
    platform.line().clear();
    const pid_t guiThread = gettid();
    const auto guiCpuBefore = threadRunTime(guiThread);
    const Stamp begin = Stamp::now();
    ping.start();
    const std::vector<pid_t> threadsBefore = threadIds();  // the ping's thread among them
    // The same handler serves as Start here and as Stop after the run, so the calls have to stay
    // paired.
    window.OnStartStop();
    if (window.m_hPort == os::INVALID_HANDLE_VALUE) {
        window.OnStartStop();
        return std::nullopt;
    }
    runEventLoopFor(duration);
    // Read before Stop, which ends the thread: from its start it has done nothing but the engine's work.
    const std::optional<pid_t> engineThread = findNewThread(threadsBefore);
    // The thread was born within the phase, so its whole run time counts and no earlier reading is
    // subtracted. The scheduling policy is also asked for now, while the thread still exists.
    const auto engineCpu = engineThread ? threadRunTime(*engineThread) : std::nullopt;
    const bool engineRealTime = engineThread && sched_getscheduler(*engineThread) == SCHED_FIFO;
    window.OnStartStop();
    ping.stop();
    const Stamp end = Stamp::now();
    const auto guiCpuAfter = threadRunTime(guiThread);

    PhaseResult result = resultOf(platform, begin, end);
    addWindowWaits(result, ping, begin);
    result.guiThreadCpuShare = threadShare(guiCpuBefore, guiCpuAfter, begin, end);
    if (engineCpu)
        result.pulseThreadCpuShare = std::chrono::duration<double>(*engineCpu).count() / wallSeconds(begin, end);
    // Without an identified engine thread `ranRealTime` stays empty, rather than claiming that
    // real-time priority was refused.
    if (engineThread)
        result.ranRealTime = engineRealTime;
    result.spins = diagnoseSpins(platform.line().calls(), platform.line().probeTimes(), kLateThreshold);
    // A width of zero, the default, means none was asked for, and the width figures stay empty.
    if (width.count() > 0) {
        result.widthErrors = widthErrors(platform.line().calls(), width);
        // percentiles() takes its samples by value, so `widthErrors` keeps the order of the
        // pulses.
        result.widthError = percentiles(result.widthErrors);
        // With a width of 100 ms, a DTR-low return at 0.950100 s puts the target for raising DTR
        // at 1.050100 s. If that call is entered at 1.050130 s and returns at 1.050180 s, the
        // trailing entry is 30 us, the call 50 us and the width error their sum, 80 us.
        result.trailingEntry = percentiles(trailingEntries(platform.line().calls(), width));
        result.trailingCall =
            diagnoseTrailingSpins(platform.line().calls(), platform.line().probeTimes(), width, kLateThreshold).call;
    }
    return result;
}

PhaseResult runSleepPhase(RecordingPortSystem& platform, std::chrono::seconds duration) {
    sleepUntilMidSecond();
    platform.line().clear();
    const Stamp begin = Stamp::now();
    // Keeping the nanoseconds and adding whole seconds puts the stop at mid-second too, away from
    // the pulse targets.
    const timespec stop{begin.realtime.tv_sec + duration.count(), begin.realtime.tv_nsec};
    const bool ranRealTime =
        runSleepGenerator(platform.engineServices().priority, platform.line(), RecordingLine::kHandle, stop);
    const Stamp end = Stamp::now();
    // With no window and no ping, the window waits keep their zero defaults and the thread shares
    // stay empty.
    PhaseResult result = resultOf(platform, begin, end);
    result.ranRealTime = ranRealTime;
    return result;
}

}  // namespace ostrel::bench
