// The processes of the machine, as far as this user may see them.
#pragma once

#include <string>
#include <vector>

namespace ostrel::os {

struct ProcessInfo {
    int pid = 0;
    std::string name;  // the kernel's command name ("ModemManager", "chronyd"), at most 15 characters
    bool operator==(const ProcessInfo&) const = default;
};

class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    // Every process, ordered by pid.
    virtual std::vector<ProcessInfo> running() = 0;
    // The processes with a descriptor open on `canonicalPath`; processes whose
    // descriptors this user may not read are missing from it.
    virtual std::vector<ProcessInfo> holdersOf(const std::string& canonicalPath) = 0;
    // This process's id.
    virtual int ownPid() = 0;
};

}  // namespace ostrel::os
