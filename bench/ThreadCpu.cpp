// Threads of this process listed and timed through /proc/self/task.
#include "bench/ThreadCpu.h"

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace ostrel::bench {

std::vector<pid_t> threadIds() {
    std::vector<pid_t> ids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error))
        ids.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    return ids;
}

std::optional<pid_t> findNewThread(const std::vector<pid_t>& before) {
    std::optional<pid_t> anyNew;
    for (const pid_t id : threadIds()) {
        if (std::ranges::find(before, id) != before.end())
            continue;
        if (sched_getscheduler(id) == SCHED_FIFO)
            return id;
        anyNew = id;
    }
    return anyNew;
}

std::optional<std::chrono::nanoseconds> threadRunTime(pid_t tid) {
    // The first field of schedstat is the time spent on a CPU, in nanoseconds.
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    long long runNs = 0;
    if (!(file >> runNs))
        return std::nullopt;
    return std::chrono::nanoseconds{runNs};
}

}  // namespace ostrel::bench
