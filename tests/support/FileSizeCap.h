// Caps the size of any file this process writes, as a full disk would: a write past the cap
// fails with EFBIG where a full disk fails with ENOSPC. The kernel enforces the cap for root
// too.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <atomic>

namespace ostrel::test {

// Holds the cap for its lifetime. SIGXFSZ, which a write past the cap raises, is only counted
// while it holds, so that the process goes on; code that has to keep the signal from ending
// the process itself shows it by leaving `signalsRaised()` at 0.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        signalsRaised() = 0;
        struct sigaction count {};
        count.sa_handler = [](int) { ++signalsRaised(); };
        ::sigaction(SIGXFSZ, &count, &previousAction_);
        ::getrlimit(RLIMIT_FSIZE, &previousLimit_);
        rlimit capped = previousLimit_;
        capped.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() {
        ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
        ::sigaction(SIGXFSZ, &previousAction_, nullptr);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

    // How often SIGXFSZ arrived since the cap was set. Lock-free, so that the handler may
    // touch it.
    static std::atomic<int>& signalsRaised() {
        static std::atomic<int> count = 0;
        return count;
    }

private:
    rlimit previousLimit_{};
    struct sigaction previousAction_ {};
};

}  // namespace ostrel::test
