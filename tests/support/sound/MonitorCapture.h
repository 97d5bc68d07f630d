// Records the monitor of a PipeWire sink and says when the sink played each frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace ostrel::test {

// One cycle's frames of the monitor, mono float, and the UTC time at which the
// sink played the first of them, from the graph's own clock for that cycle.
struct MonitorBlock {
    std::span<const float> frames;
    std::int64_t firstFrameUtcNs = 0;
    unsigned framesPerSecond = 0;
};

class MonitorCapture {
public:
    using OnBlock = std::function<void(const MonitorBlock&)>;
    // Connects to the PipeWire of the environment (XDG_RUNTIME_DIR) and records
    // the monitor of the sink named `sinkName`, calling `onBlock` on PipeWire's
    // own thread for each cycle, which raises itself (see captureRaiseError) unless
    // `raise` is false. Check ok() before use.
    MonitorCapture(const std::string& sinkName, OnBlock onBlock, bool raise = true);
    ~MonitorCapture();
    MonitorCapture(const MonitorCapture&) = delete;
    MonitorCapture& operator=(const MonitorCapture&) = delete;

    bool ok() const;
    // What failed, when ok() is false.
    const std::string& error() const;
    // PipeWire's thread raises itself to SCHED_FIFO 80 at its first cycle: 0 when
    // it did, the error number when refused, -1 before its first cycle or when not asked.
    int captureRaiseError() const;

    struct State;  // PipeWire's objects, shared with its callbacks

private:
    std::unique_ptr<State> state_;
};

}  // namespace ostrel::test
