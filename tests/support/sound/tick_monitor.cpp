// Records a PipeWire sink's monitor while a command runs, then says how many
// turns of the second had a sound and how late each was, by the graph's clock.
// Usage: tick_monitor <sink name> <settle seconds> <run seconds> -- <command...>
// Its capture runs at SCHED_FIFO 80 (TICK_MONITOR_NORMAL_PRIORITY=1: as started).
// Turns from <settle seconds> to <run seconds> after the command started count as due:
// not those while it stops (the command is told to stop at <run seconds>).
// A step of the system clock during the run moves the turns themselves: the
// monitor then says so ("clock stepped") and its count says nothing of the command.
// Cycles the capture itself missed are gaps in its recording: a turn missed in
// one says nothing of the command either, and is named so.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "support/sound/MonitorCapture.h"
#include "support/sound/TickOnsets.h"

extern char** environ;

namespace {

// Far more than the kernel's largest slew (500 ppm) moves the clock in a run.
constexpr std::int64_t kStepNs = 20'000'000;
// Far more than the graph clock's jitter between two cycles that follow each other.
constexpr std::int64_t kGapNs = 1'000'000;

struct Gap {
    std::int64_t fromNs, toNs;  // UTC: what the sink played then never reached the capture
};

std::int64_t clockNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

std::int64_t utcNowNs() { return clockNs(CLOCK_REALTIME); }

// Moves only when the system clock is stepped or slewed.
std::int64_t utcMinusMonotonicNs() { return clockNs(CLOCK_REALTIME) - clockNs(CLOCK_MONOTONIC); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || std::string(argv[4]) != "--") {
        std::fprintf(stderr, "usage: %s <sink name> <settle seconds> <run seconds> -- <command...>\n", argv[0]);
        return 2;
    }
    const double settleSeconds = std::atof(argv[2]);
    const double runSeconds = std::atof(argv[3]);
    char** const command = argv + 5;
    std::mutex mutex;
    ostrel::test::TickOnsets onsets;
    std::size_t largestCycle = 0;
    std::vector<Gap> gaps;
    std::int64_t nextBlockNs = 0;
    ostrel::test::MonitorCapture capture(
        argv[1],
        [&](const ostrel::test::MonitorBlock& block) {
            std::lock_guard lock(mutex);
            onsets.take(block);
            largestCycle = std::max(largestCycle, block.frames.size());
            if (nextBlockNs != 0 && block.firstFrameUtcNs - nextBlockNs > kGapNs)
                gaps.push_back({nextBlockNs, block.firstFrameUtcNs});
            nextBlockNs = block.firstFrameUtcNs +
                          static_cast<std::int64_t>(block.frames.size()) * 1'000'000'000LL / block.framesPerSecond;
        },
        std::getenv("TICK_MONITOR_NORMAL_PRIORITY") == nullptr);
    if (!capture.ok()) {
        std::fprintf(stderr, "tick_monitor: %s\n", capture.error().c_str());
        return 1;
    }
    usleep(500'000);  // the capture links to the sink before the command starts

    pid_t child = 0;
    const std::int64_t offsetAtStartNs = utcMinusMonotonicNs();
    const std::int64_t startNs = utcNowNs();
    if (posix_spawnp(&child, command[0], nullptr, nullptr, command, environ) != 0) {
        std::perror("tick_monitor: cannot start the command");
        return 1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    const std::int64_t endNs = std::min(utcNowNs(), startNs + static_cast<std::int64_t>(runSeconds * 1e9));
    usleep(300'000);  // what the command wrote last reaches the sink
    const std::int64_t clockStepNs = utcMinusMonotonicNs() - offsetAtStartNs;

    std::lock_guard lock(mutex);
    const auto fromNs = startNs + static_cast<std::int64_t>(settleSeconds * 1e9);
    const ostrel::test::TickSummary summary = ostrel::test::summarize(onsets.onsetsUtcNs(), fromNs, endNs);
    for (std::size_t i = 0; i < summary.latenessMs.size(); ++i)
        std::printf("lateness %.3f ms\n", summary.latenessMs[i]);
    std::int64_t gapNs = 0;
    for (const Gap& gap : gaps)
        gapNs += gap.toNs - gap.fromNs;
    for (const std::int64_t turn : summary.missedTurnsUtcNs) {
        const bool inGap = std::any_of(gaps.begin(), gaps.end(), [&](const Gap& gap) {
            return turn >= gap.fromNs - kGapNs && turn < gap.toNs + kGapNs;
        });
        std::printf("missed the turn %.0f s after the command started%s\n", static_cast<double>(turn - startNs) / 1e9,
                    inGap ? " (in a gap of the recording)" : "");
    }
    std::printf("graph cycle %zu frames\n", largestCycle);
    const int raiseError = capture.captureRaiseError();
    const std::string priority = raiseError == 0  ? "SCHED_FIFO 80"
                                 : raiseError > 0 ? std::string("normal priority (") + std::strerror(raiseError) + ")"
                                                  : "normal priority";
    std::printf("capture at %s; %zu gaps in its recording, %.1f ms in all\n", priority.c_str(), gaps.size(),
                static_cast<double>(gapNs) / 1e6);
    std::printf("%s\n", ostrel::test::summaryText(summary).c_str());
    if (std::llabs(clockStepNs) > kStepNs)
        std::printf("clock stepped %+.3f s during the run\n", static_cast<double>(clockStepNs) / 1e9);
    return 0;
}
