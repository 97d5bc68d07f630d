// Load on every core: a stress-ng child, bounded in time and ended with its owner.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace ostrel::bench {

class CpuLoad {
public:
    // The stress-ng executable found on PATH, or "" when there is none.
    static std::string findStressNg();

    // Starts `stress-ng --cpu <workers> --timeout <limit>` from `executable`, in
    // a process group of its own, killed should this process die first.
    // @throws std::runtime_error when it cannot be started or stops at once.
    CpuLoad(const std::string& executable, unsigned workers, std::chrono::seconds limit);
    // Ends the whole group: SIGTERM, then SIGKILL when it has not ended within a grace period.
    ~CpuLoad();
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

}  // namespace ostrel::bench
