// The process table of the setup check on a fake /proc whose entry name, command
// name and descriptor link targets come from the input: whatever is there, the
// holders of a device are processes of the table, each once.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "FakeTree.h"
#include "os/linux/system/ProcProcessTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    using namespace ostrel;
    const auto parts = fuzz::partsOf(data, size, 5);
    const fs::path proc = fuzz::freshTree();
    const fs::path process = proc / (fuzz::usableName(parts[0]) ? parts[0] : "1");
    fs::create_directories(process / "fd");
    fuzz::writeFile(process / "comm", parts[1]);
    std::error_code error;
    for (std::size_t index = 2; index < parts.size(); ++index)
        if (!parts[index].empty() && parts[index].size() < 4096)
            fs::create_symlink(parts[index], process / "fd" / std::to_string(index), error);

    os::linux_proc::ProcProcessTable table(proc.string());
    const auto running = table.running();
    const auto holders = table.holdersOf("/dev/ttyUSB0");
    for (const auto& holder : holders)
        if (std::count(holders.begin(), holders.end(), holder) != 1 ||
            std::find(running.begin(), running.end(), holder) == running.end())
            std::abort();
    return 0;
}
