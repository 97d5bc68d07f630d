// The cores' idle-state limit through the kernel's PM QoS device /dev/cpu_dma_latency:
// a 32-bit 0 written to it holds every core out of deep C-states for as long as the
// file stays open.
#pragma once

#include <string>

#include "os/CpuLatencyLimit.h"

namespace ostrel::os::linux_priority {

class DmaLatencyLimit final : public CpuLatencyLimit {
public:
    explicit DmaLatencyLimit(std::string devicePath = "/dev/cpu_dma_latency") : devicePath_(std::move(devicePath)) {}
    ~DmaLatencyLimit() override { release(); }
    DmaLatencyLimit(const DmaLatencyLimit&) = delete;
    DmaLatencyLimit& operator=(const DmaLatencyLimit&) = delete;

    int hold() override;
    void release() override;
    bool held() const override { return fd_ >= 0; }

private:
    std::string devicePath_;
    int fd_ = -1;
};

}  // namespace ostrel::os::linux_priority
