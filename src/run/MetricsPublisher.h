// The metrics file of a run: its figures written whole every 10 s and as it
// stops, for a monitoring system's file collector to read. Asked for with
// --metrics; nothing is written without a path.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "formats/MetricsText.h"
#include "os/WholeFiles.h"

namespace ostrel::run {

// Why `path` cannot take the metrics, in one sentence, when something other than a
// regular file is there (a FIFO, a device, a symbolic link, a folder): each write
// replaces what is at the path, which must be a file of the program's own.
std::optional<std::string> metricsPathRefusal(os::WholeFiles& files, const std::string& path);

class MetricsPublisher {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kInterval{10};

    // Writes to `path` (none when empty) with the program's `version` as a label.
    MetricsPublisher(os::WholeFiles& files, std::string path, std::string version);

    bool enabled() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // Writes `figures` now: at the start of a run and as it stops. A stopped run's
    // file that cannot be replaced is rewritten in place, so that it never goes on
    // saying the run is running.
    void publish(formats::RunFigures figures, Clock::time_point now = Clock::now());
    // Writes `figures` when kInterval has passed since the last write.
    void publishIfDue(const formats::RunFigures& figures, Clock::time_point now = Clock::now());
    // Whether publishIfDue() would write at `now`: the figures need not be gathered otherwise.
    bool due(Clock::time_point now = Clock::now()) const {
        return enabled() && (!lastWrite_ || now - *lastWrite_ >= kInterval);
    }

    // "metrics file /run/x.prom not written: Permission denied" after a write
    // failed, until one succeeds; each failed write is tried again when due.
    const std::optional<std::string>& failure() const { return failure_; }

private:
    os::WholeFiles& files_;
    std::string path_;
    std::string version_;
    std::optional<Clock::time_point> lastWrite_;
    std::optional<std::string> failure_;
};

}  // namespace ostrel::run
