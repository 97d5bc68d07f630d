// A serial line that drives no device: it records every DTR call with the
// real-time clock at its entry and its return, in room allocated up front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "bench/DtrCall.h"
#include "platform/SerialLine.h"

namespace ostrel::bench {

class RecordingLine : public platform::SerialLine {
public:
    // The one port name that opens.
    static constexpr const char* kPortName = "BENCH";
    // Not a file descriptor of this process: nothing real is ever opened.
    static constexpr platform::PortHandle kHandle = 1'000'000;

    // Room for `capacity` calls is allocated and touched here, so that a DTR
    // call neither allocates nor page-faults.
    explicit RecordingLine(std::size_t capacity);

    platform::PortOpenResult openAndAssert(const std::string& portName) override;
    int lowerDtr(platform::PortHandle port) override { return record(port, false); }
    int raiseDtr(platform::PortHandle port) override { return record(port, true); }
    int probeLines(platform::PortHandle port) override;
    void close(platform::PortHandle /*port*/) override {}

    // Read only while no thread calls the line (after the engine has stopped).
    std::span<const DtrCall> calls() const { return {calls_.get(), count_}; }
    std::size_t dropped() const { return dropped_; }
    std::uint64_t probes() const { return probes_; }
    // Forgets what was recorded; the room stays allocated.
    void clear() { count_ = dropped_ = 0; probes_ = 0; }

private:
    // The clock is read before anything else and again last: entry and return
    // of a call that does nothing else. Calls past the capacity are only counted.
    int record(platform::PortHandle port, bool asserted);

    std::unique_ptr<DtrCall[]> calls_;
    std::size_t capacity_;
    std::size_t count_ = 0;
    std::size_t dropped_ = 0;
    std::uint64_t probes_ = 0;
};

}  // namespace ostrel::bench
