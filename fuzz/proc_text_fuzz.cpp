// The decoders of the /proc files that the setup check reads, each against any
// text: /proc/cmdline, /proc/cpuinfo, /proc/<pid>/status and /proc/<pid>/comm.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "os/linux/system/ProcText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel::os::linux_proc;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A value is part of the text, and never ends before the word it belongs to.
    const std::string isolated = kernelParameter(text, "isolcpus");
    if (isolated.size() > text.size() || (!isolated.empty() && text.find(isolated) == std::string_view::npos))
        std::abort();
    (void)cpuReportsHypervisor(text);
    for (unsigned bit = 0; bit < 66; bit += 13)
        (void)hasEffectiveCapability(text, bit);
    const std::string name = commandName(text);
    if (!text.starts_with(name) || (!name.empty() && name.back() == '\n'))
        std::abort();
    return 0;
}
