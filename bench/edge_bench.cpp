// Measures how late the second-boundary scheduler issues its DTR pulses on
// this machine, against a sleep-based reference, idle or under load.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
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
#include <QTemporaryDir>

#include "bench/CpuLoad.h"
#include "bench/MeasuredPhases.h"
#include "platform/SettingsStore.h"

using namespace ostrel;
using bench::PhaseResult;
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
// For stress-ng to have its workers running before the first phase.
constexpr seconds kLoadSettle{2};
// The bound on stress-ng's life beyond the phases themselves.
constexpr seconds kLoadMargin{40};

void printUsage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--seconds N] [--load] [--only-scheduler]\n"
                 "  --seconds N       length of each phase, at least 2 (default 60)\n"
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

// What the platform's real-time request gives a thread of this process.
std::string probeRealTime(platform::Platform& platform) {
    platform::PriorityGrant grant;
    std::thread([&] { grant = platform.engineServices().priority.raiseCallingThread(); }).join();
    if (grant.kind == platform::PriorityGrant::Kind::RealTime)
        return "granted (SCHED_FIFO, priority " + std::to_string(grant.value) + ")";
    return "NOT granted (time-sharing, nice " + std::to_string(grant.value) +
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

void printPhase(const std::string& title, const PhaseResult& result) {
    std::printf("%s\n", title.c_str());
    std::printf("  lateness of the DTR-low call in us; missed/doubled over %lld whole seconds\n",
                static_cast<long long>(result.figures.spanSeconds));
    printPulses("edge", result.figures.edge);
    printPulses("pre-trigger", result.figures.preTrigger);
    std::printf("  CPU share    %.1f %% of one core\n", result.cpuShare * 100.0);
    if (result.dropped > 0)
        std::printf("  WARNING: %zu DTR changes past the recording's room were not kept\n", result.dropped);
    std::fflush(stdout);
}

std::string ratio(std::chrono::nanoseconds scheduler, std::chrono::nanoseconds sleep) {
    if (sleep.count() <= 0)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.3g",
                  static_cast<double>(scheduler.count()) / static_cast<double>(sleep.count()));
    return text;
}

void printRatios(const PhaseResult& scheduler, const PhaseResult& sleep) {
    const bench::EdgeFigures& a = scheduler.figures;
    const bench::EdgeFigures& b = sleep.figures;
    std::printf("scheduler/sleep  edge: p50 %s  p99 %s   pre-trigger: p50 %s  p99 %s\n",
                ratio(a.edge.lateness.p50, b.edge.lateness.p50).c_str(),
                ratio(a.edge.lateness.p99, b.edge.lateness.p99).c_str(),
                ratio(a.preTrigger.lateness.p50, b.preTrigger.lateness.p50).c_str(),
                ratio(a.preTrigger.lateness.p99, b.preTrigger.lateness.p99).c_str());
}

int runBenchmark(const Options& options) {
    const unsigned cores = static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN));
    std::unique_ptr<bench::CpuLoad> load;  // declared first: it ends last, after the phases
    if (options.load) {
        const std::string stressNg = bench::CpuLoad::findStressNg();
        if (stressNg.empty()) {
            std::fprintf(stderr, "stress-ng is not installed (scripts/setup --bench installs it): --load cannot run\n");
            return 1;
        }
        const int phases = options.onlyScheduler ? 1 : 2;
        load = std::make_unique<bench::CpuLoad>(stressNg, cores, phases * options.duration + kLoadMargin);
        std::this_thread::sleep_for(kLoadSettle);
    }

    // The settings file goes to a folder of its own: the user's file is never touched.
    QTemporaryDir settingsFolder;
    const std::size_t capacity =
        static_cast<std::size_t>(options.duration.count()) * kChangesPerSecond + kSpareChanges;
    bench::RecordingPortPlatform platform(
        std::make_unique<platform::SettingsStore>(settingsFolder.filePath("ostrelo.conf").toStdString()), capacity);

    const std::string condition =
        load ? "under load (stress-ng --cpu " + std::to_string(cores) + ", pid " + std::to_string(load->pid()) + ")"
             : "idle";
    std::printf("ostrel_edge_bench: %lld s per phase, %u cores, %s, clock source %s\n",
                static_cast<long long>(options.duration.count()), cores, condition.c_str(), clockSource().c_str());
    std::printf("real-time priority: %s\n", probeRealTime(platform).c_str());
    std::fflush(stdout);

    const std::optional<PhaseResult> scheduler = bench::runSchedulerPhase(platform, options.duration);
    if (!scheduler) {
        std::fprintf(stderr, "the window did not start on the benchmark's port\n");
        return 1;
    }
    printPhase("scheduler (CPulseDlg on its 5 ms timer; 1 PPS and pre-trigger on)", *scheduler);
    if (options.onlyScheduler)
        return 0;

    const PhaseResult sleep = bench::runSleepPhase(platform, options.duration);
    printPhase(std::string("sleep reference (clock_nanosleep to each instant, ") +
                   (sleep.ranRealTime.value_or(false) ? "SCHED_FIFO)" : "NOT real-time)"),
               sleep);
    printRatios(*scheduler, sleep);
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
