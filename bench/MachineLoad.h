// What the whole machine did over a phase, from /proc/stat: other work on its
// cores, and time the hypervisor kept the virtual CPUs from running.
#pragma once

namespace ostrel::bench {

struct CpuTimes {
    long long busy = 0;   // user, nice, system, irq and softirq of all cores, in clock ticks
    long long steal = 0;  // runnable, but the hypervisor ran something else
    long long total = 0;  // all of the above, idle and iowait too
};

CpuTimes readCpuTimes();

struct MachineLoad {
    double busyShare = 0;     // of all cores' time, this process included
    double stealSeconds = 0;  // summed over all cores
};

MachineLoad machineLoadBetween(const CpuTimes& begin, const CpuTimes& end);

}  // namespace ostrel::bench
