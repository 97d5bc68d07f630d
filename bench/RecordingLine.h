// A serial line that drives no device: it records every DTR call with the
// real-time clock at its entry and its return, in room allocated up front.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "bench/DtrCall.h"
#include "os/SerialLine.h"

namespace ostrel::bench {

class RecordingLine : public os::SerialLine {
public:
    // The one port name that opens.
    static constexpr const char* kPortName = "BENCH";
    // Not a file descriptor of this process: nothing real is ever opened.
    static constexpr os::PortHandle kHandle = 1'000'000;

    // Room for `capacity` DTR calls and `probeCapacity` probes is allocated
    // and touched here, so that a call neither allocates nor page-faults.
    RecordingLine(std::size_t capacity, std::size_t probeCapacity);

    std::string devicePath(const std::string& portName) const override;
    // kPortName opens as kHandle; every other name is refused with ENOENT.
    os::PortOpenResult open(const std::string& portName) override;
    os::PortOpenResult openAndAssert(const std::string& portName) override;
    int assertLines(os::PortHandle port, os::ModemLines) override { return record(port, true); }
    int deassertLines(os::PortHandle port, os::ModemLines) override { return record(port, false); }
    int probeLines(os::PortHandle port) override;
    void close(os::PortHandle /*port*/) override {}

    // Read only while no thread calls the line (after the engine has stopped).
    std::span<const DtrCall> calls() const { return {calls_.get(), count_}; }
    std::size_t dropped() const { return dropped_; }
    std::uint64_t probes() const { return probes_; }
    // Calls that left DTR where it was (the engine's rest calls): counted, not recorded.
    std::uint64_t restCalls() const { return restCalls_; }
    // When each probe was made, ns since the epoch, as far as there was room.
    std::span<const std::int64_t> probeTimes() const {
        return {probeTimes_.get(), std::min<std::size_t>(probes_, probeCapacity_)};
    }
    // Forgets what was recorded; the room stays allocated.
    void clear() {
        count_ = dropped_ = 0;
        probes_ = restCalls_ = 0;
    }

private:
    // The clock is read before anything else and again last: entry and return
    // of a call that does nothing else. Calls past the capacity are only counted.
    int record(os::PortHandle port, bool asserted);

    std::unique_ptr<DtrCall[]> calls_;
    std::size_t capacity_;
    std::size_t count_ = 0;
    std::size_t dropped_ = 0;
    std::uint64_t restCalls_ = 0;
    bool asserted_ = true;  // DTR, as opened
    std::unique_ptr<std::int64_t[]> probeTimes_;
    std::size_t probeCapacity_;
    std::uint64_t probes_ = 0;
};

}  // namespace ostrel::bench
