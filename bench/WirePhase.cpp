// Runs the engine on a pseudo-terminal through the real serial line, and
// starts the process that does so with the ioctl shim preloaded.
#include "bench/WirePhase.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <glob.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>

#include "bench/IoctlShimControl.h"
#include "bench/ThreadCpu.h"
#include "parts/SystemParts.h"
#include "timing/PulseEngine.h"

// Runs this executable again with the ioctl shim preloaded and, in that child, drives the pulse
// engine over a pseudo-terminal once per variant, turning the calls the shim recorded into
// figures. runWithShim is the parent's half, runWireGrid the child's. One control block of the
// shim serves runVariant for variant after variant, so each run sets its flags and clears its
// record before the engine starts. The figures are worked out once the engine has stopped and
// recording is off.
extern char** environ;

namespace ostrel::bench {
namespace {

using std::chrono::nanoseconds;

constexpr const char* kShimFile = "libostrel_ioctl_shim.so";
// The wait for the end looks at the clock only this often, so a variant can overrun its set time
// by about a quarter of a second; ranFor measures the real span for that reason.
constexpr std::chrono::milliseconds kDrainInterval{250};
constexpr std::size_t kEventRoomPerPulse = 2;
// Beside the engine (SCHED_FIFO at the top), one priority below it, on the last
// core the benchmark may use, where the engine may run too.
const FloorPlacement kFloorBeside{1, lastAllowedCore()};

// The shim's control block when the shim is preloaded, else nothing.
IoctlShimControl* findShim() {
    using Entry = IoctlShimControl* (*)();
    // RTLD_DEFAULT searches the libraries loaded at start, preloaded ones included, so the symbol
    // is null in a process started without the shim.
    void* const symbol = dlsym(RTLD_DEFAULT, "ostrel_ioctl_shim_control");
    return symbol ? reinterpret_cast<Entry>(symbol)() : nullptr;
}

// The master side of a new pseudo-terminal, kept open while the slave is used.
class PseudoTerminal {
public:
    PseudoTerminal() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        char name[128];
        // The slave can be opened only after grantpt and unlockpt have succeeded, so the path is
        // filled in last; a failure at any step leaves it empty.
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 &&
            ptsname_r(master_, name, sizeof name) == 0)
            slavePath_ = name;
    }
    // Closing the master hangs up the slave, so the object must outlive the engine's use of the
    // port.
    ~PseudoTerminal() {
        if (master_ >= 0)
            ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Empty when no pseudo-terminal could be had.
    const std::string& slavePath() const { return slavePath_; }

private:
    int master_;
    std::string slavePath_;
};

void sleepUntilMidSecond() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Under 400 ms into the second the target is this second's middle, else the next one's: 12.300
    // waits until 12.500, 12.450 until 13.500. The variant so begins away from the pulses at x.000
    // and x.950.
    const timespec target{now.tv_sec + (now.tv_nsec < 400'000'000 ? 0 : 1), 500'000'000};
    clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &target, nullptr);
}

nanoseconds median(std::vector<nanoseconds> values) { return percentiles(std::move(values)).p50; }

std::optional<WireResult> runVariant(parts::SystemParts& platform, IoctlShimControl& shim, WireVariant variant,
                                     std::chrono::seconds duration, std::string& error) {
    PseudoTerminal terminal;
    if (terminal.slavePath().empty()) {
        error = "no pseudo-terminal could be opened";
        return std::nullopt;
    }
    const timing::EngineServices services = platform.engineServices();
    // The kernel may hand out the number watched in the last variant again, so nothing is watched
    // or recorded while the new port opens.
    shim.watchedFd = -1;
    shim.recording = false;
    // The engine's options carry nothing about warming; the two cases differ only in whether the
    // shim drops the probes.
    shim.dropProbes = !variant.warming;
    // As the engine opens a port it lost: the real open, exclusive lock and DTR assert.
    const os::PortOpenResult opened = services.line.openAndAssert(terminal.slavePath());
    if (opened.handle == os::INVALID_HANDLE_VALUE) {
        error =
            "the serial line did not open " + terminal.slavePath() + " (errno " + std::to_string(opened.error) + ")";
        return std::nullopt;
    }
    shim.watchedFd = opened.handle;
    shim.clearRecord();

    timing::EngineOptions options;
    options.pps = true;
    options.preTrigger = variant.period.count() == 0 && variant.width <= pulse::kMaxPulseWidthWithPreTrigger;
    options.compensate = variant.compensate;
    options.shape.width = variant.width;
    if (variant.period.count() != 0)
        options.schedule.period = variant.period;
    // Used only to reserve room for the events: a 20 ms period gives 50 pulses a second, and the
    // variants without a period are put at 2.
    const std::size_t pulsesPerSecond =
        variant.period.count() != 0 ? static_cast<std::size_t>(std::chrono::seconds{1} / variant.period) : 2;
    std::vector<timing::EngineEvent> events;
    events.reserve(static_cast<std::size_t>(duration.count()) * pulsesPerSecond * kEventRoomPerPulse);

    sleepUntilMidSecond();
    timespec begin;
    clock_gettime(CLOCK_REALTIME, &begin);
    // Recording starts before the engine does, so that its first call is on record.
    shim.recording = true;
    timing::PulseEngine engine(services);
    const std::vector<pid_t> threadsBefore = threadIds();
    engine.start(options, opened.handle, terminal.slavePath());
    const auto stopAt = std::chrono::steady_clock::now() + duration;
    std::optional<MachineFloor> floorBeside;
    std::thread floorThread;
    // The spin writes floorBeside on its own thread; it is read only after the join below.
    if (variant.floorBeside)
        floorThread = std::thread([&] { floorBeside = measureMachineFloor(duration, kFloorBeside); });
    timing::EngineEvent event;
    while (std::chrono::steady_clock::now() < stopAt) {
        std::this_thread::sleep_for(kDrainInterval);
        while (engine.nextEvent(event))
            events.push_back(event);
    }
    const std::optional<os::PriorityGrant> grant = engine.priorityGrant();
    // Read before the stop ends the thread: from its start it has done nothing but the engine's work.
    const std::optional<pid_t> engineThread = findNewThread(threadsBefore);
    const auto engineCpu = engineThread ? threadRunTime(*engineThread) : std::nullopt;
    // stopAt minus duration is the moment just after the start, so this is the time really run: 15
    // s set may come out as 15.2 s, and dividing by 15 would overstate the CPU share.
    const auto ranFor = std::chrono::steady_clock::now() - (stopAt - duration);
    const os::PortHandle port = engine.stop();
    shim.recording = false;
    if (floorThread.joinable())
        floorThread.join();
    timespec end;
    clock_gettime(CLOCK_REALTIME, &end);
    // Events queued after the last drain are fetched here; without this the last pulses would be
    // absent from the missed count and the medians.
    while (engine.nextEvent(event))
        events.push_back(event);
    if (port != os::INVALID_HANDLE_VALUE)
        services.line.close(port);

    // The span points into the shim's own array, which the next variant clears, so the figures are
    // computed before returning. The acquire load keeps the reads of the records behind the read
    // of their count.
    const std::span<const DtrCall> calls(shim.calls, shim.count.load(std::memory_order_acquire));
    WireResult result;
    result.variant = variant;
    result.device = terminal.slavePath();
    result.figures = analyse(calls, begin, end);
    std::vector<nanoseconds> completion, entry, lowCall, estimate;
    for (const Pulse& pulse : pulsesOf(calls)) {
        completion.push_back(pulse.completion);
        entry.push_back(pulse.entry);
    }
    for (const timing::EngineEvent& pulse : events) {
        result.engineMissed += pulse.kind == timing::EngineEventKind::EdgeMissed ||
                               pulse.kind == timing::EngineEventKind::PreTriggerMissed;
        // An event whose line was not sent can still count as missed above, but it stays out of
        // both medians.
        if (!pulse.lineSent)
            continue;
        lowCall.emplace_back(pulse.leadingCallNs);
        estimate.emplace_back(pulse.estimateNs);
    }
    result.completion = percentiles(std::move(completion));
    result.entry = percentiles(std::move(entry));
    result.lowCallP50 = median(std::move(lowCall));
    result.estimateP50 = median(std::move(estimate));
    result.widthError = percentiles(widthErrors(calls, variant.width));
    // 150 ms of CPU over 15 s gives 1.0. When the thread or its run time could not be read the
    // figure stays empty, which is not the same as a measured zero.
    if (engineCpu)
        result.engineCpuPercent = 100.0 * static_cast<double>(engineCpu->count()) /
                                  static_cast<double>(std::chrono::duration_cast<nanoseconds>(ranFor).count());
    result.refusedAnswered = shim.refusedAnswered;
    result.probesForwarded = shim.probesForwarded;
    result.probesDropped = shim.probesDropped;
    result.droppedRecords = shim.dropped;
    const std::span<const std::int64_t> probes(shim.probeTimes, shim.probeCount.load(std::memory_order_acquire));
    result.spins = variant.period.count() != 0
                       ? diagnoseSpins(gridPulsesOf(calls, variant.period), probes, kLateThreshold)
                       : diagnoseSpins(calls, probes, kLateThreshold);
    if (variant.width.count() > 0)
        result.trailing = diagnoseTrailingSpins(calls, probes, variant.width, kLateThreshold);
    if (variant.period.count() != 0)
        result.grid = analyseGrid(calls, variant.period, begin, end);
    result.floor = floorBeside;
    result.realTime = grant && grant->kind == os::PriorityGrant::Kind::RealTime;
    return result;
}

}  // namespace

// The rows go out in the order measured. The first variant that fails ends the run: rows already
// measured are dropped and `error` keeps what runVariant put there.
std::optional<std::vector<WireResult>> runWireGrid(std::chrono::seconds perVariant,
                                                   const std::vector<std::chrono::milliseconds>& periods,
                                                   std::chrono::seconds perSchedule, std::string& error) {
    IoctlShimControl* shim = findShim();
    if (!shim) {
        error = std::string(kShimFile) + " is not preloaded";
        return std::nullopt;
    }
    parts::SystemParts platform("ostrelo");
    std::vector<WireResult> results;
    for (const bool warming : {false, true}) {
        for (const bool compensate : {false, true}) {
            std::optional<WireResult> result = runVariant(platform, *shim, {warming, compensate}, perVariant, error);
            if (!result)
                return std::nullopt;
            results.push_back(std::move(*result));
        }
    }
    for (const std::chrono::milliseconds width : kWireWidths) {
        std::optional<WireResult> result =
            runVariant(platform, *shim, {true, true, width, {}, true}, perVariant, error);
        if (!result)
            return std::nullopt;
        results.push_back(std::move(*result));
    }
    for (const std::chrono::milliseconds period : periods) {
        std::optional<WireResult> result =
            runVariant(platform, *shim, {true, true, {}, period, false}, perSchedule, error);
        if (!result)
            return std::nullopt;
        results.push_back(std::move(*result));
    }
    return results;
}

int runWithShim(const std::vector<std::string>& childArguments) {
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed)
        return -1;
    const std::string shimPath = (self.parent_path() / kShimFile).string();
    if (access(shimPath.c_str(), R_OK) != 0)
        return -1;

    // Everything is built before the spawn: the child starts from these alone.
    std::vector<std::string> environment{"LD_PRELOAD=" + shimPath};
    // An inherited LD_PRELOAD is left out so that the entry above is the only one; the prefix
    // compared is 11 characters long, the equals sign included.
    for (char** variable = environ; *variable; ++variable)
        if (std::string_view(*variable).substr(0, 11) != "LD_PRELOAD=")
            environment.emplace_back(*variable);
    std::vector<std::string> arguments{self.string()};
    arguments.insert(arguments.end(), childArguments.begin(), childArguments.end());
    // The pointers look into the strings' own buffers, so neither vector of strings may change
    // until posix_spawn has returned. The null marks the end of argv and envp.
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (std::string& text : strings)
            result.push_back(text.data());
        result.push_back(nullptr);
        return result;
    };
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);

    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    // A child ended by a signal has no exit status and comes back as -1, like one that never
    // started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> usbSerialAdapters() {
    std::vector<std::string> found;
    for (const char* pattern : {"/dev/ttyUSB*", "/dev/ttyACM*"}) {
        glob_t matches{};
        // glob returns non-zero when nothing matches, which adds nothing; the zeroed struct lets
        // globfree run either way.
        if (glob(pattern, 0, nullptr, &matches) == 0)
            for (std::size_t i = 0; i < matches.gl_pathc; ++i)
                found.emplace_back(matches.gl_pathv[i]);
        globfree(&matches);
    }
    return found;
}

}  // namespace ostrel::bench
