// The pulse log on disk: one CSV file per UTC day, appended by the GUI thread.
#pragma once

#include "os/PulseLog.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "os/UtcSample.h"

namespace ostrel::os::linux_log {

class PulseLogFile : public PulseLog {
public:
    static constexpr std::chrono::seconds kFlushInterval{1};

    // Writes `<folder>/pulses-YYYY-MM-DD.csv`, creating the folder (mode 0700, with
    // its missing parents) when the first line is flushed. A file that is new (or
    // empty) starts with `headerLine`, once. Nothing touches the disk here.
    PulseLogFile(std::string folder, std::string headerLine);
    // Flushes what is buffered.
    ~PulseLogFile() override;
    PulseLogFile(const PulseLogFile&) = delete;
    PulseLogFile& operator=(const PulseLogFile&) = delete;

    // `$XDG_STATE_HOME/<app>`, with ~/.local/state standing in for an unset,
    // empty or relative XDG_STATE_HOME.
    static std::string defaultFolder(const std::string& applicationName);

    // Buffers `line` (no line end) for the file of `when`'s UTC date. A new date
    // first flushes the old day's lines to their file. Ignored once the log stopped.
    void append(const UtcSample& when, std::string_view line) override;

    // Writes the buffered lines when a second or more has passed since the last
    // flush (the first call always flushes); the caller calls it often. Each write
    // first checks that the open file still has a name: one removed (its folder
    // deleted) is closed and made again by name, its folder too, as at the start.
    void flushIfDue(Clock::time_point now) override;
    void flush() override;

    // Closes the file, so that the next flush opens it again by name (after a
    // rotation), and gives a stopped log another try.
    void reopen() override;

    // Why the log stopped, with the errno of the step that failed and what it was
    // doing: "pulse log stopped: Permission denied (EACCES) creating the folder
    // /var/x". Set once, at the first failure, and kept until reopen(). Lines
    // appended meanwhile are dropped.
    const std::optional<std::string>& failure() const override { return failure_; }

    // The file that the buffered lines go to.
    std::string currentFilePath() const override;
    std::string openFilePath() const override;
    int reopenedAfterRemoval() const override { return reopenedAfterRemoval_; }

private:
    bool openCurrentFile();
    // `step`: what failed, "creating the folder <path>", "opening <path>", "writing <path>".
    void stop(int error, const std::string& step);
    // Stops with `reason` as the whole text after "pulse log stopped: ".
    void stop(const std::string& reason);
    // Closes the open file when it no longer has a name. @return whether it did.
    bool closeRemovedFile();
    void closeFile();

    std::string folder_;
    std::string headerLine_;
    std::string date_;    // "YYYY-MM-DD" of the buffered lines, empty before any
    std::string buffer_;  // whole lines, each ending in '\n'
    int fd_ = -1;
    Clock::time_point lastFlush_{};
    std::optional<std::string> failure_;
    int reopenedAfterRemoval_ = 0;
};

// Pulse logs in one folder, as PulseLogFile writes them.
class PulseLogFiles : public PulseLogFolder {
public:
    explicit PulseLogFiles(std::string folder) : folder_(std::move(folder)) {}
    std::unique_ptr<PulseLog> create(const std::string& headerLine) override {
        return std::make_unique<PulseLogFile>(folder_, headerLine);
    }
    std::string dayFilePath(const UtcSample& day) const override;

private:
    std::string folder_;
};

}  // namespace ostrel::os::linux_log
