// Reads /proc/cpuinfo and /proc/cmdline for the wake-up latency check.
#include "platform/linux/ProcMachineFacts.h"

#include "platform/linux/ProcText.h"

namespace ostrel::platform::linux_proc {

MachineFacts ProcMachineFacts::read() {
    const std::string commandLine = readKernelText("/proc/cmdline");
    return {cpuReportsHypervisor(readKernelText("/proc/cpuinfo")), kernelParameter(commandLine, "isolcpus"),
            kernelParameter(commandLine, "nohz_full")};
}

}  // namespace ostrel::platform::linux_proc
