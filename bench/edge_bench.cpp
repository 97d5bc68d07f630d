// Measures how late the DTR pulses leave on this machine: the pulse engine
// behind the real window against the GUI-thread design it replaced, and the
// engine's DTR ioctl on a real pseudo-terminal, idle or under load.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench/CpuLoad.h"
#include "bench/MachineFloor.h"
#include "bench/MeasuredPhases.h"
#include "bench/Report.h"
#include "bench/WirePhase.h"
#include "pulse/PulseSchedule.h"
#include "pulse/PulseShape.h"
#include "settings/SettingsStore.h"

using namespace ostrel;
using bench::PhaseResult;
using std::chrono::seconds;

namespace {

// Reads the command line, runs the chosen measuring phases one after another and prints the
// figures of each as it ends. main sends a process started with --wire-child to runWireChild and
// any other to runBenchmark. runBenchmark passes one recording port system through the window
// phases; then runWirePhase starts this program again with the shim preloaded, handing the
// settings over as arguments. The load, when asked for, starts before the first phase and has to
// last beyond the end of the last one.
struct Options {
    seconds duration{60};
    bool load = false;
    bool onlyEngine = false;
    bool onlyWidths = false;
    // The widths of the engine behind the window (--width, in ms); default kWireWidths.
    std::vector<std::chrono::milliseconds> windowWidths;
    bool sleepReference = false;
    std::optional<seconds> wireChild;  // set in the process started with the shim
    // The schedules of the wire phase's last rows (--period, words of pulse::parsePeriod).
    std::vector<std::chrono::milliseconds> periods;
};

// Two pulses a second, two calls each, plus the assert at Start, with room to spare.
constexpr std::size_t kCallsPerSecond = 8;
constexpr std::size_t kSpareCalls = 64;
// Two spins a second of at most the guard's ceiling (10 ms), one probe per 200 us.
constexpr std::size_t kProbesPerSecond = 2 * 50;
// The wire phase's variants are shorter than the other phases, but not too short.
constexpr int kWireDivisor = 4;
constexpr seconds kWireMinimum{15};
// The 2x2 grid at width 0, then one variant per width.
constexpr int kWireVariants = 4 + static_cast<int>(std::size(bench::kWireWidths));
// For stress-ng to have its workers running before the first phase.
constexpr seconds kLoadSettle{2};
// The bound on stress-ng's life beyond the phases themselves.
constexpr seconds kLoadMargin{40};

// The numbers in this text are typed in: a change to kWireWidths, kWireDivisor, kWireMinimum or
// the width limit has to be repeated here. --wire-child is not listed; runWirePhase passes it, not
// the user.
void printUsage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--seconds N] [--period P]... [--load] [--only-engine] [--only-widths] [--width MS]...\n"
                 "          [--sleep-reference]\n"
                 "  --seconds N        length of the reference and engine phases, at least 2 (default 60);\n"
                 "                     each of the 7 wire variants runs N/4, at least 15, each schedule N\n"
                 "  --period P         a schedule measured on the wire, 1 PPS alone on its grid (20ms, 100ms,\n"
                 "                     1s...); given again, one more; default 1s, 100ms and 20ms\n"
                 "  --load             run under stress-ng on every core\n"
                 "  --only-engine      the engine phase alone\n"
                 "  --only-widths      the engine behind the window at each width alone, N/4 s each (at least\n"
                 "                     15), with each pulse's width error\n"
                 "  --width MS         a width of that phase, 1 to 900; given again, one more; default 1, 20, 100\n"
                 "  --sleep-reference  also a plain clock_nanosleep generator\n",
                 program);
}

// The whole text must be a number: "15s" stops at the s and is refused. An empty text reads as 0
// and falls to the lower bound of 2.
std::optional<long> parseSeconds(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 2)
        return std::nullopt;
    return value;
}

// Returns nothing for an unknown word, for a bad value, and for an option at the end of the line
// without its value, which falls through to the last branch.
std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--load") {
            options.load = true;
        } else if (argument == "--only-engine") {
            options.onlyEngine = true;
        } else if (argument == "--only-widths") {
            options.onlyWidths = true;
        } else if (argument == "--width" && i + 1 < argc) {
            char* end = nullptr;
            const long width = std::strtol(argv[++i], &end, 10);
            // "20ms" is refused at the m and "0" by the lower bound; a width is a whole number of
            // milliseconds up to the limit.
            if (*end != '\0' || width < 1 || width > pulse::kMaxPulseWidth.count())
                return std::nullopt;
            options.windowWidths.emplace_back(width);
        } else if (argument == "--sleep-reference") {
            options.sleepReference = true;
        } else if (argument == "--period" && i + 1 < argc) {
            const std::optional<std::chrono::milliseconds> period = pulse::parsePeriod(argv[++i]);
            if (!period)
                return std::nullopt;
            options.periods.push_back(*period);
        } else if ((argument == "--seconds" || argument == "--wire-child") && i + 1 < argc) {
            // Both options take whole seconds under the same rule. Giving --wire-child fills the
            // optional, and that alone makes main treat the process as the child.
            const std::optional<long> value = parseSeconds(argv[++i]);
            if (!value)
                return std::nullopt;
            (argument == "--seconds" ? options.duration : options.wireChild.emplace()) = seconds{*value};
        } else {
            return std::nullopt;
        }
    }
    // The defaults come in only when none was given, so they are replaced and not added to:
    // --period 20ms alone measures that one schedule.
    if (options.periods.empty())
        options.periods.assign(std::begin(bench::kSchedulePeriods), std::end(bench::kSchedulePeriods));
    if (options.windowWidths.empty())
        options.windowWidths.assign(std::begin(bench::kWireWidths), std::end(bench::kWireWidths));
    return options;
}

// A quarter of the duration but at least 15 s: 240 gives 60, 60 gives 15, and 20 would give 5 and
// is raised to 15.
seconds wirePerVariant(seconds duration) { return std::max(duration / kWireDivisor, kWireMinimum); }

// What the platform's real-time request gives a thread of this process.
std::string probeRealTime(bench::RecordingPortSystem& platform) {
    // A thread of its own takes the raised priority, so the calling thread keeps the one it has;
    // the join comes before `grant` is read.
    os::PriorityGrant grant;
    std::thread([&] { grant = platform.engineServices().priority.raiseCallingThread(); }).join();
    if (grant.kind == os::PriorityGrant::Kind::RealTime)
        return "granted (SCHED_FIFO, priority " + std::to_string(grant.value) + ")";
    return "NOT granted (time-sharing, nice " + std::to_string(grant.value) +
           "): these figures do not stand for a real-time run";
}

std::string clockSource() {
    std::ifstream file("/sys/devices/system/clocksource/clocksource0/current_clocksource");
    std::string name;
    return std::getline(file, name) ? name : "unknown";
}

// The load averages of the machine: other work on it shows in the figures.
std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    return file >> one >> five >> fifteen ? one + " " + five + " " + fifteen : "unknown";
}

// In the process started with the shim preloaded: the wire grid, printed.
int runWireChild(seconds perVariant, const Options& options) {
    std::string error;
    const auto results = bench::runWireGrid(perVariant, options.periods, options.duration, error);
    if (!results) {
        std::printf("\nwire: not measured: %s\n", error.c_str());
        return 1;
    }
    bench::printWireGrid(*results, perVariant);
    return 0;
}

void runWirePhase(seconds perVariant, const Options& options) {
    // The child writes to the same stdout; text still buffered here would otherwise appear after
    // the child's when the output goes to a file.
    std::fflush(stdout);
    // The time per variant is passed ready worked out, so the child does not divide again;
    // --seconds carries the length of each schedule row.
    std::vector<std::string> arguments{"--wire-child", std::to_string(perVariant.count()), "--seconds",
                                       std::to_string(options.duration.count())};
    for (const std::chrono::milliseconds period : options.periods) {
        arguments.emplace_back("--period");
        // The child reads this name back with pulse::parsePeriod, so the two must agree, or it
        // ends with the usage text and status 2.
        arguments.push_back(pulse::periodName(period));
    }
    const int status = bench::runWithShim(arguments);
    // 1 means that the child failed to measure, 2 that it refused its arguments, -1 that it did
    // not start or was ended by a signal. The benchmark goes on in each case.
    if (status != 0)
        std::printf("\nwire: the process with the ioctl shim ended with status %d\n", status);
    const std::vector<std::string> adapters = bench::usbSerialAdapters();
    std::string list;
    for (const std::string& adapter : adapters)
        list += " " + adapter;
    std::printf("USB serial adapters (/dev/ttyUSB*, /dev/ttyACM*): %s\n",
                adapters.empty() ? "none: no wire edge measured on a real UART" : list.c_str());
}

// One engine phase per width, in the order given. A width whose window does not start drops those
// already measured, and the caller then ends with status 1.
std::optional<std::vector<bench::WindowWidth>> runWindowWidths(bench::RecordingPortSystem& platform,
                                                               const Options& options, seconds perWidth) {
    std::vector<bench::WindowWidth> widths;
    for (const std::chrono::milliseconds width : options.windowWidths) {
        std::optional<PhaseResult> phase = bench::runEnginePhase(platform, perWidth, width);
        if (!phase) {
            std::fprintf(stderr, "the window did not start on the benchmark's port with a %lld ms width\n",
                         static_cast<long long>(width.count()));
            return std::nullopt;
        }
        widths.push_back({width, std::move(*phase)});
    }
    return widths;
}

int runBenchmark(const Options& options) {
    const unsigned cores = static_cast<unsigned>(bench::allowedCoreCount());
    const seconds wireVariant = wirePerVariant(options.duration);
    std::unique_ptr<bench::CpuLoad> load;  // declared first: it ends last, after the phases
    if (options.load) {
        const std::string stressNg = bench::CpuLoad::findStressNg();
        if (stressNg.empty()) {
            std::fprintf(stderr, "stress-ng is not installed (scripts/setup --bench installs it): --load cannot run\n");
            return 1;
        }
        const auto widthsPhases = static_cast<int>(options.windowWidths.size()) * wireVariant;
        // The phases to come, summed so that stress-ng outlasts them; a phase added below has to
        // be added here too. The first term is the machine floor. With the defaults this is 15 + 2
        // * 60 + 7 * 15 + 3 * 15 + 3 * 60 = 465 s, and the margin makes it 505. With --only-engine
        // it is 15 + 60 = 75 s.
        const seconds phases =
            wireVariant + (options.onlyWidths ? widthsPhases
                           : options.onlyEngine
                               ? options.duration
                               : (options.sleepReference ? 3 : 2) * options.duration + kWireVariants * wireVariant +
                                     widthsPhases + static_cast<int>(options.periods.size()) * options.duration);
        load = std::make_unique<bench::CpuLoad>(stressNg, cores, phases + kLoadMargin);
        std::this_thread::sleep_for(kLoadSettle);
    }

    // The settings file goes to a folder of its own: the user's file is never touched.
    QTemporaryDir settingsFolder;
    const auto phaseSeconds = static_cast<std::size_t>(options.duration.count());
    // The room for records is fixed here, from the duration: 60 s gives 60 * 8 + 64 = 544 calls
    // and 60 * 100 = 6000 probes.
    bench::RecordingPortSystem platform(settingsFolder.filePath("ostrelo.conf").toStdString(),
                                        phaseSeconds * kCallsPerSecond + kSpareCalls, phaseSeconds * kProbesPerSecond);

    const std::string condition =
        load ? "under load (stress-ng --cpu " + std::to_string(cores) + ", pid " + std::to_string(load->pid()) + ")"
             : "no added load";
    std::printf("ostrel_edge_bench: %lld s per phase, %u cores, %s, clock source %s, Qt platform %s\n",
                static_cast<long long>(options.duration.count()), cores, condition.c_str(), clockSource().c_str(),
                qPrintable(QGuiApplication::platformName()));
    std::printf("real-time priority: %s; load average at start %s\n", probeRealTime(platform).c_str(),
                loadAverage().c_str());
    std::printf("tick: %s\n", platform.tickDeviceOpen() ? "on, played on ALSA's silent \"null\" device"
                                                        : "on, but ALSA's \"null\" device did not open: a no-op");
    // Nearest-rank takes sample number ceil(0.99 * n): of 60 samples that is the 60th, the
    // largest, while of 100 it is the 99th.
    std::printf("p99 and p99.9 are nearest-rank: below 100 (1000) samples they are the max\n");
    std::fflush(stdout);

    // This comes before the floor and the reference, so the mode prints neither; when
    // --only-engine is given as well, this is the one that runs.
    if (options.onlyWidths) {
        const std::optional<std::vector<bench::WindowWidth>> widths = runWindowWidths(platform, options, wireVariant);
        if (!widths)
            return 1;
        bench::printWindowWidths(*widths, wireVariant);
        bench::printEachWidthError(*widths);
        std::printf("load average at the end %s\n", loadAverage().c_str());
        return 0;
    }

    // Measured before the reference and engine phases but with the load, if any, already running,
    // so it shows what the machine itself costs a spinning thread.
    const seconds floorDuration = wirePerVariant(options.duration);
    bench::printMachineFloor(bench::measureMachineFloor(floorDuration), floorDuration);

    // Stays empty with --only-engine, and printEngineGoals then has no reference to set the
    // engine's lateness against.
    std::optional<PhaseResult> reference;
    if (!options.onlyEngine) {
        reference = bench::runReferencePhase(platform, options.duration);
        bench::printPhase(
            "reference: the GUI-thread design (5 ms window timer, spin x.900 to x+1.050 at SCHED_FIFO "
            "on the GUI thread); 1 PPS, pre-trigger, tick",
            "GUI thread", *reference);
    }

    const std::optional<PhaseResult> engine = bench::runEnginePhase(platform, options.duration);
    if (!engine) {
        std::fprintf(stderr, "the window did not start on the benchmark's port\n");
        return 1;
    }
    bench::printPhase("engine: CPulseDlg started with 1 PPS, pre-trigger and tick; the pulse engine's own thread",
                      "engine thread", *engine);
    bench::printEngineGoals(*engine, reference);
    if (options.onlyEngine) {
        std::printf("load average at the end %s\n", loadAverage().c_str());
        return 0;
    }

    const std::optional<std::vector<bench::WindowWidth>> widths = runWindowWidths(platform, options, wireVariant);
    if (!widths)
        return 1;
    bench::printWindowWidths(*widths, wireVariant);

    if (options.sleepReference) {
        const PhaseResult sleep = bench::runSleepPhase(platform, options.duration);
        bench::printPhase("sleep only: clock_nanosleep to each target on a SCHED_FIFO thread, no polling",
                          "sleeping thread", sleep);
    }
    // Last, and a failure in it is only printed: the exit status stays 0, as the window phases
    // have been reported by then.
    runWirePhase(wireVariant, options);
    std::printf("load average at the end %s\n", loadAverage().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        printUsage(argv[0]);
        return 2;
    }
    try {
        // The child opens no window, so a core application is enough for it, and it needs no
        // platform plugin chosen.
        if (options->wireChild) {
            QCoreApplication application(argc, argv);
            return runWireChild(*options->wireChild, *options);
        }
        // Must come before QApplication, which reads the variable when it is built. The final 0
        // keeps a value already set, so QT_QPA_PLATFORM=xcb in the environment puts the window on
        // a real display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        QApplication application(argc, argv);
        return runBenchmark(*options);
    } catch (const std::exception& error) {
        // The exception has unwound runBenchmark by now, so its load object is already destroyed
        // when this prints.
        std::fprintf(stderr, "ostrel_edge_bench: %s\n", error.what());
        return 1;
    }
}
