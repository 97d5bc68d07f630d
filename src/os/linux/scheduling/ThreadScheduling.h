// The calling thread's scheduling as the kernel sets it, behind an interface
// so that tests decide what is granted without changing any real thread.
#pragma once

#include <chrono>
#include <optional>

namespace ostrel::os::linux_priority {

class ThreadScheduling {
public:
    virtual ~ThreadScheduling() = default;

    // The highest SCHED_FIFO priority the kernel has (99 on Linux).
    virtual int highestRealTimePriority() = 0;

    // Puts the calling thread under SCHED_FIFO at the highest priority it may
    // take, less `below`. @return that priority, or 0 when real-time scheduling is refused.
    virtual int takeRealTime(int below) = 0;

    // Lowers the process's RLIMIT_RTTIME, soft and hard, to at most `ceiling`
    // (a lower limit already in force stays). @return true when it is in force.
    virtual bool capRealTimeCpu(std::chrono::microseconds ceiling) = 0;

    // Lowers the calling thread's nice value as far as it may.
    // @return the nice value taken, or nullopt when none below 0 is allowed.
    virtual std::optional<int> takeLowestNice() = 0;
};

// The real system calls: pthread_setschedparam, setrlimit and setpriority.
class LinuxThreadScheduling final : public ThreadScheduling {
public:
    int highestRealTimePriority() override;
    // The kernel's highest priority first, which root and CAP_SYS_NICE get
    // whatever RLIMIT_RTPRIO says; then that limit, which anyone may take.
    int takeRealTime(int below) override;
    bool capRealTimeCpu(std::chrono::microseconds ceiling) override;
    // Nice -20 first, then the lowest that RLIMIT_NICE allows.
    std::optional<int> takeLowestNice() override;
};

}  // namespace ostrel::os::linux_priority
