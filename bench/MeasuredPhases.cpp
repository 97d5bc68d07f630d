// Runs and times the scheduler phase and the sleep phase.
#include "bench/MeasuredPhases.h"

#include <sys/resource.h>
#include <time.h>

#include <QEventLoop>
#include <QTimer>

#include "bench/SleepGenerator.h"
#include "res/DialogTemplates.h"
#include "ui/CPulseDlg.h"

namespace ostrel::bench {
namespace {

// A phase's start or end: the real-time clock for the pulses, the monotonic
// clock and the process's CPU time for its CPU share.
struct Stamp {
    timespec realtime;
    timespec monotonic;
    rusage usage;

    static Stamp now() {
        Stamp stamp;
        clock_gettime(CLOCK_REALTIME, &stamp.realtime);
        clock_gettime(CLOCK_MONOTONIC, &stamp.monotonic);
        getrusage(RUSAGE_SELF, &stamp.usage);
        return stamp;
    }
};

double toSeconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9; }
double toSeconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

double cpuShare(const Stamp& begin, const Stamp& end) {
    const double cpu = toSeconds(end.usage.ru_utime) + toSeconds(end.usage.ru_stime) -
                       toSeconds(begin.usage.ru_utime) - toSeconds(begin.usage.ru_stime);
    return cpu / (toSeconds(end.monotonic) - toSeconds(begin.monotonic));
}

// Starting at mid-second makes every second of the span whole.
void sleepUntilMidSecond() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec target{now.tv_sec + (now.tv_nsec < 400'000'000 ? 0 : 1), 500'000'000};
    clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &target, nullptr);
}

PhaseResult resultOf(const RecordingPortPlatform& platform, const Stamp& begin, const Stamp& end) {
    return {analyse(platform.changes(), begin.realtime, end.realtime), cpuShare(begin, end), platform.dropped(), {}};
}

}  // namespace

std::optional<PhaseResult> runSchedulerPhase(RecordingPortPlatform& platform, std::chrono::seconds duration) {
    CPulseDlg window(platform);
    if (!window.create())
        return std::nullopt;
    window.setItemText(res::IDC_PORT, RecordingPortPlatform::kPortName);
    window.setCheckState(res::IDC_1PPS, 1);
    window.setCheckState(res::IDC_PRETRIG, 1);
    window.setCheckState(res::IDC_TICK, 0);
    window.setCheckState(res::IDC_BEEP, 0);
    window.show();  // so that the time it shows is painted, as on a desktop

    sleepUntilMidSecond();
    platform.clear();
    const Stamp begin = Stamp::now();
    window.OnStartStop();
    if (window.m_hPort == platform::INVALID_HANDLE_VALUE)
        return std::nullopt;
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    window.OnStartStop();
    const Stamp end = Stamp::now();
    return resultOf(platform, begin, end);
}

PhaseResult runSleepPhase(RecordingPortPlatform& platform, std::chrono::seconds duration) {
    const platform::PortHandle port = platform.openPort(RecordingPortPlatform::kPortName).handle;
    sleepUntilMidSecond();
    platform.clear();
    const Stamp begin = Stamp::now();
    const timespec stop{begin.realtime.tv_sec + duration.count(), begin.realtime.tv_nsec};
    const bool ranRealTime = runSleepGenerator(platform, port, stop);
    const Stamp end = Stamp::now();
    platform.closePort(port);
    PhaseResult result = resultOf(platform, begin, end);
    result.ranRealTime = ranRealTime;
    return result;
}

}  // namespace ostrel::bench
