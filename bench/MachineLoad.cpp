// Reads the first line of /proc/stat.
#include "bench/MachineLoad.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace ostrel::bench {

CpuTimes readCpuTimes() {
    std::ifstream file("/proc/stat");
    std::string label;
    long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    // The line labelled "cpu" sums all cores. If a field cannot be read, the result is all zeros.
    if (!(file >> label >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal) || label != "cpu")
        return {};
    const long long busy = user + nice + system + irq + softirq;
    return {busy, steal, busy + steal + idle + iowait};
}

MachineLoad machineLoadBetween(const CpuTimes& begin, const CpuTimes& end) {
    const long long total = end.total - begin.total;
    // Equal or backward readings give a zero load, which also keeps the division below from
    // dividing by zero.
    if (total <= 0)
        return {};
    // Steal is counted in clock ticks: at 100 ticks per second, 250 ticks are 2.5 seconds.
    return {static_cast<double>(end.busy - begin.busy) / static_cast<double>(total),
            static_cast<double>(end.steal - begin.steal) / static_cast<double>(sysconf(_SC_CLK_TCK))};
}

}  // namespace ostrel::bench
