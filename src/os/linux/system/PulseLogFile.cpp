// Appends the pulse log with plain write() calls: no stream that could throw or hide a short write.
#include "os/linux/system/PulseLogFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "text/ErrorName.h"
#include "text/UtcText.h"

namespace ostrel::os::linux_log {
namespace {

constexpr mode_t kFolderMode = 0700;  // the base-directory convention for state folders
constexpr mode_t kFileMode = 0644;
// Past this much unflushed text, append() writes at once rather than growing.
constexpr std::size_t kBufferLimit = 64 * 1024;

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// mkdir -p with kFolderMode for every folder it creates. @return 0, or the errno
// of the first step that failed, with `failedFolder` set to the folder it was about.
int makeFolders(const std::string& folder, std::string& failedFolder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string prefix = folder.substr(0, slash);
        if (::mkdir(prefix.c_str(), kFolderMode) != 0 && errno != EEXIST) {
            // The folders below it cannot be made either; their ENOENT would hide this cause.
            failedFolder = prefix;
            return errno;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    failedFolder = folder;
    if (::stat(folder.c_str(), &info) != 0) {
        return errno;
    }
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// @return the number of bytes written before an error, with `error` set, or all of them.
std::size_t writeAll(int fd, const std::string& text, int& error) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            error = count < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    return written;
}

}  // namespace

PulseLogFile::PulseLogFile(std::string folder, std::string headerLine)
    : folder_(std::move(folder)), headerLine_(std::move(headerLine)) {
    while (folder_.size() > 1 && folder_.back() == '/') {
        folder_.pop_back();
    }
}

PulseLogFile::~PulseLogFile() {
    flush();
    closeFile();
}

std::string PulseLogFile::defaultFolder(const std::string& applicationName) {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    std::string folder =
        stateHome != nullptr && stateHome[0] == '/' ? std::string(stateHome) : homeFolder() + "/.local/state";
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder + '/' + applicationName;
}

std::string PulseLogFile::currentFilePath() const { return folder_ + "/pulses-" + date_ + ".csv"; }

std::string PulseLogFiles::dayFilePath(const UtcSample& day) const {
    std::string folder = folder_;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/pulses-" + text::utcDateText(day) + ".csv";
}

std::string PulseLogFile::openFilePath() const { return fd_ >= 0 ? currentFilePath() : std::string(); }

void PulseLogFile::append(const UtcSample& when, std::string_view line) {
    if (failure_) {
        return;
    }
    std::string date = text::utcDateText(when);
    if (date != date_) {
        flush();
        closeFile();
        date_ = std::move(date);
    }
    buffer_.append(line);
    buffer_ += '\n';
    if (buffer_.size() >= kBufferLimit) {
        flush();
    }
}

void PulseLogFile::flushIfDue(Clock::time_point now) {
    if (lastFlush_ == Clock::time_point{} || now - lastFlush_ >= kFlushInterval) {
        flush();
        lastFlush_ = now;
    }
}

void PulseLogFile::flush() {
    if (failure_ || buffer_.empty()) {
        return;
    }
    if (closeRemovedFile()) {
        ++reopenedAfterRemoval_;
    }
    if (fd_ < 0 && !openCurrentFile()) {
        return;
    }
    // O_APPEND writes at the end; the end is where a failed write is cut back to.
    const off_t start = ::lseek(fd_, 0, SEEK_END);
    int error = 0;
    const std::size_t written = writeAll(fd_, buffer_, error);
    if (error != 0) {
        // Keeps the file to whole lines, so that it still reads as CSV.
        const std::size_t lastLineEnd = buffer_.rfind('\n', written == 0 ? 0 : written - 1);
        const std::size_t kept = written == 0 || lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1;
        if (start >= 0 && kept < written) {
            [[maybe_unused]] const int ignored = ::ftruncate(fd_, start + static_cast<off_t>(kept));
        }
        stop(error, "writing " + currentFilePath());
        return;
    }
    buffer_.clear();
}

void PulseLogFile::reopen() {
    flush();
    closeFile();
    failure_.reset();
}

bool PulseLogFile::openCurrentFile() {
    std::string failedFolder;
    if (const int error = makeFolders(folder_, failedFolder); error != 0) {
        stop(error, "creating the folder " + failedFolder);
        return false;
    }
    // Appended through a link, but only to a regular file: a device would swallow the
    // lines and a FIFO would hold the program until someone reads it.
    struct stat there {};
    if (::stat(currentFilePath().c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
        stop(currentFilePath() + " is not a regular file");
        return false;
    }
    fd_ =
        ::open(currentFilePath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, kFileMode);
    if (fd_ < 0) {
        stop(errno, "opening " + currentFilePath());
        return false;
    }
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && !S_ISREG(info.st_mode)) {
        stop(currentFilePath() + " is not a regular file");
        return false;
    }
    if (info.st_size == 0 && !headerLine_.empty()) {
        buffer_.insert(0, headerLine_ + '\n');
    }
    return true;
}

void PulseLogFile::stop(int error, const std::string& step) {
    failure_ = "pulse log stopped: " + text::errnoText(error) + " (" + text::errnoName(error) + ") " + step;
    buffer_.clear();
    closeFile();
}

void PulseLogFile::stop(const std::string& reason) {
    failure_ = "pulse log stopped: " + reason;
    buffer_.clear();
    closeFile();
}

bool PulseLogFile::closeRemovedFile() {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || info.st_nlink > 0) {
        return false;
    }
    closeFile();
    return true;
}

void PulseLogFile::closeFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace ostrel::os::linux_log
