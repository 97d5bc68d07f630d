// What the ioctl shim (libostrel_ioctl_shim.so, preloaded) shares with the
// benchmark in the same process: its switches, its counters and its record of
// DTR calls, all in room the shim allocates when it is loaded.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "bench/DtrCall.h"

namespace ostrel::bench {

struct IoctlShimControl {
    static constexpr std::size_t kCapacity = 65536;
    static constexpr std::size_t kProbeCapacity = 65536;

    // The port watched; -1 while it is being opened: then any descriptor's DTR calls are.
    std::atomic<int> watchedFd{-1};
    // DTR calls are recorded only while this is set.
    std::atomic<bool> recording{false};
    // TIOCMGET on the watched port is answered by the shim without entering
    // the kernel: the engine's warming probes then warm nothing.
    std::atomic<bool> dropProbes{false};

    std::atomic<std::uint64_t> dtrCalls{0};
    // DTR calls the device refused as foreign to it (ENOTTY, EINVAL: a
    // pseudo-terminal has no modem lines) and that the shim answered as done.
    std::atomic<std::uint64_t> refusedAnswered{0};
    std::atomic<std::uint64_t> probesForwarded{0};
    std::atomic<std::uint64_t> probesDropped{0};
    // DTR calls that left it where it was (the engine's rest calls): made, not recorded.
    std::atomic<std::uint64_t> restCalls{0};
    // DTR as the calls left it: up, as a port is opened.
    std::atomic<bool> dtrUp{true};

    // Written by the one thread that pulses; `count` published after each record.
    std::atomic<std::size_t> count{0};
    std::atomic<std::size_t> dropped{0};
    DtrCall calls[kCapacity];
    // When each TIOCMGET probe of the watched port was made, forwarded or not, ns since the epoch.
    std::atomic<std::size_t> probeCount{0};
    std::int64_t probeTimes[kProbeCapacity];

    void clearRecord() {
        count = 0;
        dropped = 0;
        probeCount = 0;
        dtrCalls = refusedAnswered = probesForwarded = probesDropped = restCalls = 0;
    }
};

}  // namespace ostrel::bench

// The shim's one exported entry besides ioctl itself: found with dlsym, so a
// benchmark that runs without the shim can tell.
extern "C" ostrel::bench::IoctlShimControl* ostrel_ioctl_shim_control();
