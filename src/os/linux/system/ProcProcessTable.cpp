// Walks /proc/<pid>/ for command names and open descriptors.
#include "os/linux/system/ProcProcessTable.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

#include "os/linux/system/ProcText.h"

namespace ostrel::os::linux_proc {
namespace {

namespace fs = std::filesystem;

// Accepts a name only when all of it is a positive number that fits an int: "1234" gives 1234,
// while "self" fails at once and "12ab" stops before its end.
std::optional<int> pidOf(const std::string& entryName) {
    int pid = 0;
    const auto [end, error] = std::from_chars(entryName.data(), entryName.data() + entryName.size(), pid);
    if (error != std::errc{} || end != entryName.data() + entryName.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

// A process may end while it is read: whatever is gone is simply left out.
std::vector<std::string> descriptorTargets(const fs::path& processFolder) {
    std::vector<std::string> targets;
    // The error_code overloads keep the walk from throwing. A folder that cannot be opened gives
    // an empty list, and an error midway keeps the targets found so far.
    std::error_code error;
    for (fs::directory_iterator it(processFolder / "fd", error), end; !error && it != end; it.increment(error)) {
        // Separate from the walk's own error, so that a descriptor closed in the meantime costs
        // only its own entry and does not end the loop.
        std::error_code linkError;
        const fs::path target = fs::read_symlink(it->path(), linkError);
        if (!linkError)
            targets.push_back(target.string());
    }
    return targets;
}

}  // namespace

std::vector<ProcessInfo> ProcProcessTable::running() {
    std::vector<ProcessInfo> processes;
    std::error_code error;
    for (fs::directory_iterator it(procRoot_, error), end; !error && it != end; it.increment(error)) {
        const auto pid = pidOf(it->path().filename().string());
        if (!pid)
            continue;
        // Empty when the process ended after its folder was listed; it is then left out.
        const std::string comm = readKernelText((it->path() / "comm").string());
        if (!comm.empty())
            processes.push_back({*pid, commandName(comm)});
    }
    // Directory order is unspecified; holdersOf() passes this order by pid on to its result.
    std::sort(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return processes;
}

// Compares link texts exactly, so the path must already be in the resolved form that /proc shows.
// A process whose descriptors cannot be read counts as holding nothing.
std::vector<ProcessInfo> ProcProcessTable::holdersOf(const std::string& canonicalPath) {
    std::vector<ProcessDescriptors> processes;
    for (const ProcessInfo& process : running())
        processes.push_back({process, descriptorTargets(fs::path(procRoot_) / std::to_string(process.pid))});
    return holdersFrom(processes, canonicalPath);
}

int ProcProcessTable::ownPid() { return static_cast<int>(::getpid()); }

}  // namespace ostrel::os::linux_proc
