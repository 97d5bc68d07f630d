// Where the pulse log goes: lines appended by one thread, written out at least
// once a second, stopped (not thrown) by a failure.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "os/UtcSample.h"

namespace ostrel::os {

class PulseLog {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~PulseLog() = default;
    // Buffers one line (no line end) for the day of `when`.
    virtual void append(const UtcSample& when, std::string_view line) = 0;
    // Writes what is buffered when a second or more has passed since the last write.
    virtual void flushIfDue(Clock::time_point now) = 0;
    virtual void flush() = 0;
    // Opens the file again by name (after a rotation), and retries a stopped log.
    virtual void reopen() = 0;
    // Once the log has stopped, the whole line that says so, with the system's
    // reason and the step that failed: "pulse log stopped: Permission denied
    // (EACCES) creating the folder /var/x". Shown as it is; callers add nothing.
    virtual const std::optional<std::string>& failure() const = 0;
    // The file the buffered lines go to.
    virtual std::string currentFilePath() const = 0;
    // The file open for writing; empty while none is (before the first write, after a failure).
    virtual std::string openFilePath() const = 0;
    // How many times the open file was found removed (its folder deleted, the file
    // unlinked) as lines were written, and made again by name: lines written into a
    // removed file would be lost without a word.
    virtual int reopenedAfterRemoval() const { return 0; }
};

// Where new pulse logs are made: the user's state folder.
class PulseLogFolder {
public:
    virtual ~PulseLogFolder() = default;
    // A log whose every file starts with `headerLine`; nothing touches the disk yet.
    virtual std::unique_ptr<PulseLog> create(const std::string& headerLine) = 0;
    // The file that holds the lines of `day`'s UTC date, whether or not it exists yet.
    virtual std::string dayFilePath(const UtcSample& day) const = 0;
};

}  // namespace ostrel::os
