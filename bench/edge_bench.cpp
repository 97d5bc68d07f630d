// Measures how late the second-boundary scheduler issues its DTR pulses on
// this machine, against a sleep-based reference, idle or under load.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/CpuLoad.h"
#include "bench/LatencyStats.h"
#include "bench/RecordingPortPlatform.h"
#include "bench/SleepGenerator.h"
#include "platform/SettingsStore.h"
#include "res/DialogTemplates.h"
#include "ui/CPulseDlg.h"

using namespace ostrel;
using bench::RecordingPortPlatform;
using std::chrono::seconds;

namespace {

struct Options {
    seconds duration{60};
    bool load = false;
    bool onlyScheduler = false;
};

// Two pulses a second, two changes each, plus the assert at Start, with room to spare.
constexpr std::size_t kChangesPerSecond = 8;
constexpr std::size_t kSpareChanges = 64;
// Time for stress-ng to have its workers running, and for the phases' set-up, per phase.
constexpr seconds kLoadSettle{2};
constexpr seconds kPhaseOverhead{5};

void printUsage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--seconds N] [--load] [--only-scheduler]\n"
                 "  --seconds N       length of each phase (default 60)\n"
                 "  --load            run under stress-ng on every core\n"
                 "  --only-scheduler  skip the sleep-based reference\n",
                 program);
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--load") {
            options.load = true;
        } else if (argument == "--only-scheduler") {
            options.onlyScheduler = true;
        } else if (argument == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 2)
                return std::nullopt;
            options.duration = seconds{value};
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// The clocks of a phase's start and end: the real-time clock for the pulses,
// the monotonic clock and the process's CPU time for its CPU share.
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

// Both phases start at mid-second, so that the seconds they span are whole.
void sleepUntilMidSecond() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    timespec target{now.tv_sec + (now.tv_nsec < 400'000'000 ? 0 : 1), 500'000'000};
    clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &target, nullptr);
}

struct PhaseResult {
    bench::EdgeFigures figures;
    double cpuShare = 0;
    std::size_t dropped = 0;
};

PhaseResult resultOf(const RecordingPortPlatform& platform, const Stamp& begin, const Stamp& end) {
    return {bench::analyse(platform.changes(), begin.realtime, end.realtime), cpuShare(begin, end),
            platform.dropped()};
}

// The product's own window and timer, 1 PPS and pre-trigger on, Tick and Beep off.
std::optional<PhaseResult> runScheduler(RecordingPortPlatform& platform, seconds duration) {
    CPulseDlg window(platform);
    if (!window.create())
        return std::nullopt;
    window.setItemText(res::IDC_PORT, RecordingPortPlatform::kPortName);
    window.setCheckState(res::IDC_1PPS, 1);
    window.setCheckState(res::IDC_PRETRIG, 1);
    window.setCheckState(res::IDC_TICK, 0);
    window.setCheckState(res::IDC_BEEP, 0);
    window.show();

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

PhaseResult runSleepReference(RecordingPortPlatform& platform, seconds duration, bool& realTime) {
    const platform::PortHandle port = platform.openPort(RecordingPortPlatform::kPortName);
    sleepUntilMidSecond();
    platform.clear();
    const Stamp begin = Stamp::now();
    const timespec stop{begin.realtime.tv_sec + duration.count(), begin.realtime.tv_nsec};
    realTime = bench::runSleepGenerator(platform, port, stop);
    const Stamp end = Stamp::now();
    platform.closePort(port);
    return resultOf(platform, begin, end);
}

// The policy the platform's time-critical priority gives the main thread.
std::string probeRealTime(platform::Platform& platform) {
    platform.setThreadPriority(platform::ThreadPriority::TimeCritical);
    int policy = 0;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    platform.setThreadPriority(platform::ThreadPriority::Normal);
    if (policy == SCHED_FIFO)
        return "granted (SCHED_FIFO, priority " + std::to_string(param.sched_priority) + ")";
    return "NOT granted (time-sharing, nice " + std::to_string(nice) +
           "): these figures do not stand for a real-time run";
}

std::string clockSource() {
    std::ifstream file("/sys/devices/system/clocksource/clocksource0/current_clocksource");
    std::string name;
    return std::getline(file, name) ? name : "unknown";
}

double micros(std::chrono::nanoseconds value) { return static_cast<double>(value.count()) / 1000.0; }

void printPulses(const char* kind, const bench::PulseFigures& pulses) {
    const bench::Percentiles& p = pulses.lateness;
    std::printf("  %-12s n=%-5zu min %8.1f  p50 %8.1f  p99 %8.1f  p99.9 %8.1f  max %8.1f   missed %lld  doubled %lld\n",
                kind, p.count, micros(p.min), micros(p.p50), micros(p.p99), micros(p.p999), micros(p.max),
                static_cast<long long>(pulses.missedSeconds), static_cast<long long>(pulses.doubledSeconds));
}

void printPhase(const char* title, const PhaseResult& result) {
    std::printf("%s\n", title);
    std::printf("  lateness of the DTR-low call in us; missed/doubled over %lld whole seconds\n",
                static_cast<long long>(result.figures.spanSeconds));
    printPulses("edge", result.figures.edge);
    printPulses("pre-trigger", result.figures.preTrigger);
    std::printf("  CPU share    %.1f %% of one core\n", result.cpuShare * 100.0);
    if (result.dropped > 0)
        std::printf("  WARNING: %zu DTR changes past the recording's room were not kept\n", result.dropped);
}

std::string ratio(std::chrono::nanoseconds scheduler, std::chrono::nanoseconds sleep) {
    if (sleep.count() <= 0)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", static_cast<double>(scheduler.count()) / static_cast<double>(sleep.count()));
    return text;
}

int runBenchmark(const Options& options) {
    const unsigned cores = static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN));
    std::unique_ptr<bench::CpuLoad> load;
    if (options.load) {
        const std::string stressNg = bench::CpuLoad::findStressNg();
        if (stressNg.empty()) {
            std::fprintf(stderr, "stress-ng is not installed (scripts/setup --bench installs it); --load cannot run\n");
            return 1;
        }
        const int phases = options.onlyScheduler ? 1 : 2;
        const seconds limit = phases * (options.duration + kPhaseOverhead) + kLoadSettle + seconds{30};
        load = std::make_unique<bench::CpuLoad>(stressNg, cores, limit);
        std::this_thread::sleep_for(kLoadSettle);
    }

    QTemporaryDir settingsFolder;
    const std::size_t capacity = static_cast<std::size_t>(options.duration.count()) * kChangesPerSecond + kSpareChanges;
    RecordingPortPlatform platform(
        std::make_unique<platform::SettingsStore>(settingsFolder.filePath("ostrelo.conf").toStdString()), capacity);

    const std::string condition =
        load ? "under load (stress-ng --cpu " + std::to_string(cores) + ", pid " + std::to_string(load->pid()) + ")"
             : "idle";
    std::printf("ostrel_edge_bench: %lld s per phase, %u cores, %s, clock source %s\n",
                static_cast<long long>(options.duration.count()), cores, condition.c_str(), clockSource().c_str());
    std::printf("real-time priority: %s\n", probeRealTime(platform).c_str());
    std::fflush(stdout);

    const std::optional<PhaseResult> scheduler = runScheduler(platform, options.duration);
    if (!scheduler) {
        std::fprintf(stderr, "the window did not start with the benchmark's port\n");
        return 1;
    }
    printPhase("scheduler (CPulseDlg on its 5 ms timer; 1 PPS and pre-trigger on)", *scheduler);
    std::fflush(stdout);
    if (options.onlyScheduler)
        return 0;

    bool sleepRealTime = false;
    const PhaseResult sleep = runSleepReference(platform, options.duration, sleepRealTime);
    printPhase(sleepRealTime ? "sleep reference (clock_nanosleep to each instant, SCHED_FIFO)"
                             : "sleep reference (clock_nanosleep to each instant, NOT real-time)",
               sleep);
    std::printf("scheduler/sleep  edge: p50 %s  p99 %s   pre-trigger: p50 %s  p99 %s\n",
                ratio(scheduler->figures.edge.lateness.p50, sleep.figures.edge.lateness.p50).c_str(),
                ratio(scheduler->figures.edge.lateness.p99, sleep.figures.edge.lateness.p99).c_str(),
                ratio(scheduler->figures.preTrigger.lateness.p50, sleep.figures.preTrigger.lateness.p50).c_str(),
                ratio(scheduler->figures.preTrigger.lateness.p99, sleep.figures.preTrigger.lateness.p99).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        printUsage(argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    try {
        return runBenchmark(*options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ostrel_edge_bench: %s\n", error.what());
        return 1;
    }
}
