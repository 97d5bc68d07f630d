// A serial writer that records each speed, handle and write with the clock's
// time, takes a script of speed results and errors, and spends the bytes'
// time on the line on a clock the test moves.
#pragma once

#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "os/SerialWriter.h"
#include "os/UtcClock.h"

namespace ostrel::test {

class RecordingWriter : public os::SerialWriter {
public:
    explicit RecordingWriter(os::UtcClock& clock) : clock_(clock) {}

    struct Write {
        std::int64_t startNs;
        os::PortHandle port;
        std::string bytes;
    };
    std::deque<os::SpeedResult> speeds;  // in order; then the speed asked for, set
    std::deque<int> writeErrors;         // in order; then 0
    // Moves the test's clock by the write's time on the line (the drain).
    std::function<void(std::int64_t)> spend;
    std::int64_t nsPerByte = 1'041'667;  // 9600 Bd, 8N1

    std::vector<Write> writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    // "speed 100 9600", "share 7 -> 100", "unshare 100", in order.
    std::vector<std::string> trace() const {
        std::lock_guard lock(mutex_);
        return trace_;
    }
    // Handles from share() not yet closed.
    int openShares() const {
        std::lock_guard lock(mutex_);
        return openShares_;
    }

    os::SpeedResult setSpeed(os::PortHandle port, std::uint32_t baud) override {
        std::lock_guard lock(mutex_);
        trace_.push_back("speed " + std::to_string(port) + " " + std::to_string(baud));
        if (speeds.empty())
            return {0, baud};
        const os::SpeedResult result = speeds.front();
        speeds.pop_front();
        return result;
    }
    os::PortHandle share(os::PortHandle port) override {
        std::lock_guard lock(mutex_);
        const os::PortHandle shared = nextShared_++;
        trace_.push_back("share " + std::to_string(port) + " -> " + std::to_string(shared));
        ++openShares_;
        return shared;
    }
    void unshare(os::PortHandle shared) override {
        std::lock_guard lock(mutex_);
        trace_.push_back("unshare " + std::to_string(shared));
        --openShares_;
    }
    os::WriteTimes write(os::PortHandle port, std::string_view bytes) override {
        os::WriteTimes times;
        times.started = clock_.now();
        int error = 0;
        {
            std::lock_guard lock(mutex_);
            writes_.push_back({times.started.totalNanoseconds(), port, std::string(bytes)});
            if (!writeErrors.empty()) {
                error = writeErrors.front();
                writeErrors.pop_front();
            }
        }
        times.returned = clock_.now();
        times.written = error == 0 ? bytes.size() : 0;
        times.error = error;
        if (spend && error == 0)
            spend(nsPerByte * static_cast<std::int64_t>(bytes.size()));
        times.drained = clock_.now();
        return times;
    }

private:
    os::UtcClock& clock_;
    mutable std::mutex mutex_;
    std::vector<Write> writes_;
    std::vector<std::string> trace_;
    os::PortHandle nextShared_ = 100;
    int openShares_ = 0;
};

}  // namespace ostrel::test
