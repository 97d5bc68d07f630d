// The CPU time of single threads of this process, read from /proc: how the
// benchmark tells the engine thread's share from the whole process's.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <vector>

namespace ostrel::bench {

// The kernel ids of this process's threads now.
std::vector<pid_t> threadIds();

// A thread that was not among `before`: one that runs under SCHED_FIFO if
// any does, else any. @return nothing when no thread appeared.
std::optional<pid_t> findNewThread(const std::vector<pid_t>& before);

// The time thread `tid` has run on a CPU since it started (schedstat), or
// nothing when it can no longer be read.
std::optional<std::chrono::nanoseconds> threadRunTime(pid_t tid);

}  // namespace ostrel::bench
