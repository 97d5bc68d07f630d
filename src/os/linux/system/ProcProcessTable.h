// The process table read from /proc.
#pragma once

#include <string>

#include "os/ProcessTable.h"

namespace ostrel::os::linux_proc {

class ProcProcessTable final : public ProcessTable {
public:
    // `procRoot`: where procfs is mounted.
    explicit ProcProcessTable(std::string procRoot = "/proc") : procRoot_(std::move(procRoot)) {}

    std::vector<ProcessInfo> running() override;
    std::vector<ProcessInfo> holdersOf(const std::string& canonicalPath) override;
    int ownPid() override;

private:
    std::string procRoot_;
};

}  // namespace ostrel::os::linux_proc
