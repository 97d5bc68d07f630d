// The real Linux platform with its serial port replaced by a double that
// stamps every DTR change on the real-time clock as it is issued.
#pragma once

#include <time.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "platform/LinuxPlatform.h"

namespace ostrel::bench {

// One DTR change: the CLOCK_REALTIME instant it was issued, and which way it went.
struct DtrChange {
    timespec issuedAt;
    bool asserted;
};

class RecordingPortPlatform : public platform::LinuxPlatform {
public:
    // The one port name that opens.
    static constexpr const char* kPortName = "BENCH";

    // Room for `capacity` changes is allocated and touched here, so that
    // setDtr neither allocates nor page-faults.
    RecordingPortPlatform(std::unique_ptr<platform::SettingsStore> settings, std::size_t capacity);

    platform::PortOpenResult openPort(const std::string& portName) override;

    // The clock is read before anything else, so the stamp is the moment the
    // caller issued the change. Changes past the capacity are only counted.
    // @return 0 for the handle that openPort gave, EBADF for any other.
    int setDtr(platform::PortHandle port, bool asserted) override {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        if (count_ < capacity_)
            changes_[count_++] = {now, asserted};
        else
            ++dropped_;
        return port == kHandle ? 0 : EBADF;
    }

    void closePort(platform::PortHandle /*port*/) override {}

    std::span<const DtrChange> changes() const { return {changes_.get(), count_}; }
    std::size_t dropped() const { return dropped_; }
    // Forgets what was recorded; the room stays allocated.
    void clear() { count_ = dropped_ = 0; }

private:
    // Not a file descriptor of this process: nothing real is ever opened.
    static constexpr platform::PortHandle kHandle = 1'000'000;

    std::unique_ptr<DtrChange[]> changes_;
    std::size_t capacity_;
    std::size_t count_ = 0;
    std::size_t dropped_ = 0;
};

}  // namespace ostrel::bench
