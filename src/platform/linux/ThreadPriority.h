// The scheduling priority of the main thread on Linux.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include "platform/Platform.h"

namespace ostrel::platform::linux_priority {

class MainThreadPriority {
public:
    // Records the calling thread as the one whose priority set() changes.
    MainThreadPriority();

    // TimeCritical: SCHED_FIFO at the highest priority the process may take
    // (clamped to RLIMIT_RTPRIO without CAP_SYS_NICE), falling back to the
    // lowest nice value allowed when real-time scheduling is refused.
    // Normal: SCHED_OTHER with nice 0. Failures are silent.
    void set(ThreadPriority priority);

private:
    pthread_t thread_;
    pid_t threadId_;
};

}  // namespace ostrel::platform::linux_priority
