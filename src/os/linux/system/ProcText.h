// Pure decoders of the text files under /proc that the setup check reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "os/ProcessTable.h"

namespace ostrel::os::linux_proc {

// The value of `name` ("isolcpus") in /proc/cmdline's text: "" when absent, and
// "" too for the bare form without '='. Parameters after a lone "--" belong to
// init, not to the kernel, and are not looked at.
std::string kernelParameter(std::string_view commandLine, std::string_view name);

// Whether /proc/cpuinfo's "flags" lines include the word "hypervisor".
bool cpuReportsHypervisor(std::string_view cpuinfo);

// Whether capability number `bit` is set in the "CapEff:" line (hexadecimal) of
// /proc/<pid>/status; false when the line is missing or unreadable.
bool hasEffectiveCapability(std::string_view status, unsigned bit);

// A process with the targets of its descriptors as readlink(/proc/<pid>/fd/N) gives them.
struct ProcessDescriptors {
    ProcessInfo process;
    std::vector<std::string> targets;
};

// The processes with a descriptor on `canonicalPath`, each once, in the order given.
std::vector<ProcessInfo> holdersFrom(const std::vector<ProcessDescriptors>& processes,
                                     const std::string& canonicalPath);

// /proc/<pid>/comm's text without its trailing newline.
std::string commandName(std::string_view comm);

// The text of a file under /proc or /sys, read to its end (their sizes read as 0 or
// 4096 whatever they hold); "" when it cannot be read.
std::string readKernelText(const std::string& path);

}  // namespace ostrel::os::linux_proc
