// Reads /proc/cpuinfo and /proc/cmdline for the wake-up latency check.
#include "os/linux/system/ProcMachineFacts.h"

#include "os/linux/system/ProcText.h"

namespace ostrel::os::linux_proc {

MachineFacts ProcMachineFacts::read() {
    const std::string commandLine = readKernelText("/proc/cmdline");
    return {cpuReportsHypervisor(readKernelText("/proc/cpuinfo")), kernelParameter(commandLine, "isolcpus"),
            kernelParameter(commandLine, "nohz_full")};
}

}  // namespace ostrel::os::linux_proc
