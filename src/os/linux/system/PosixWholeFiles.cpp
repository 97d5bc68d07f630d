// Whole-file reads and atomic replacement by a staged file and a rename.
#include "os/linux/system/PosixWholeFiles.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

namespace ostrel::os::linux_file {
namespace {

// The kernel's own bound on links followed in one path lookup.
constexpr int kMaxLinkHops = 40;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A file made for staging beside `target`: a short name, not `target` and a suffix,
// which would not fit beside a name at the file system's length limit. Made with
// O_EXCL (mkostemp), its leading dot keeps it out of a collector's "*.prom" glob.
// @return its descriptor, or -1 with errno set; `staged` is its path.
int makeStagedFile(const std::string& target, std::string& staged) {
    const std::string folder = folderOf(target);
    staged = (folder == "/" ? std::string() : folder) + "/.ostrel-XXXXXX";
    return ::mkostemp(staged.data(), O_CLOEXEC);
}

// As makeStagedFile(), but created with `mode` less the umask, as open() does.
// @return its descriptor, or -1 with errno set.
int createStaged(const std::string& target, mode_t mode, std::string& staged) {
    constexpr int kAttempts = 100;
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string folder = folderOf(target);
    std::random_device random;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        staged = (folder == "/" ? std::string() : folder) + "/.ostrel-";
        for (int i = 0; i < 6; ++i)
            staged += kLetters[random() % (sizeof kLetters - 1)];
        const int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// What is at a path instead of a regular file, in words.
const char* kindWords(mode_t mode) {
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// 0 when nothing is at `path` or a regular file is; else EEXIST, or EISDIR for a folder.
int refusalToReplace(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return 0;
    return S_ISDIR(status.st_mode) ? EISDIR : EEXIST;
}

// SIGXFSZ is ignored while it lives: a write past RLIMIT_FSIZE then fails with EFBIG
// instead of ending the process with the staged file left behind.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &previous_);
    }
    ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &previous_, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction previous_ {};
};

// @return 0, or the errno of the write that failed (ENOSPC for a write that takes nothing).
int writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno;
        if (count == 0)
            return ENOSPC;
        written += static_cast<std::size_t>(count);
    }
    return 0;
}

// The data reaches the disk before the rename, so a crash leaves either file whole.
int stageFile(int fd, const std::string& bytes, const struct stat* replaced) {
    if (replaced != nullptr) {
        if (::fchmod(fd, replaced->st_mode & 07777) != 0)
            return errno;
        // Root saving someone else's file leaves it theirs; anyone else cannot, and need not.
        if (::geteuid() == 0)
            (void)::fchown(fd, replaced->st_uid, replaced->st_gid);
    }
    if (const int error = writeAll(fd, bytes); error != 0)
        return error;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Makes the rename itself durable; a failure here loses nothing already written.
void flushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Stages `bytes` beside `target` and renames the staged file over it. A new file is
// the owner's only, or for a `document` what the umask leaves of 0666. A target that
// exists but is no regular file is left as it is.
int writeWholeFile(const std::string& target, const std::string& bytes, bool document) {
    struct stat replaced {};
    const bool replacing = ::stat(target.c_str(), &replaced) == 0;
    if (replacing && !S_ISREG(replaced.st_mode))
        return S_ISDIR(replaced.st_mode) ? EISDIR : EEXIST;
    constexpr mode_t kDocument = 0666;  // less the umask, as open() applies it
    std::string staged;                 // beside the target: the rename stays on one file system
    const FileSizeSignalIgnored sizeSignalIgnored;
    const int fd = document && !replacing ? createStaged(target, kDocument, staged) : makeStagedFile(target, staged);
    if (fd < 0)
        return errno;
    int error = stageFile(fd, bytes, replacing ? &replaced : nullptr);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(staged.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(staged.c_str());
        return error;
    }
    flushFolder(folderOf(target));
    return 0;
}

}  // namespace

FileRead readWholeFile(const std::string& path, std::size_t sizeLimit) {
    FileRead result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return result;
        result.outcome = FileRead::Outcome::Failed;
        result.reason = std::strerror(errno);
        return result;
    }
    const auto fail = [&](const char* reason) {
        ::close(fd);
        result.outcome = FileRead::Outcome::Failed;
        result.reason = reason;
        return result;
    };
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return fail(std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        return fail(std::strerror(EISDIR));
    if (!S_ISREG(status.st_mode))
        return fail("Not a regular file");
    result.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return fail(std::strerror(errno));
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() > sizeLimit)
            return fail(std::strerror(EFBIG));
    }
    ::close(fd);
    result.outcome = FileRead::Outcome::Read;
    result.bytes = std::move(bytes);
    return result;
}

std::string replacementTarget(const std::string& path) {
    if (const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
        resolved != nullptr)
        return resolved.get();
    // A link to a file not yet there: follow it by hand to the name it will have.
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        char link[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), link, sizeof link - 1);
        if (length <= 0)
            return current;
        const std::string next(link, static_cast<std::size_t>(length));
        current = next.front() == '/' ? next : folderOf(current) + '/' + next;
    }
    return current;
}

PathTarget lookUpPath(const std::string& path) {
    PathTarget result;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            result.kind = PathTarget::Kind::Failed;
            result.what = std::strerror(errno);
        }
        return result;
    }
    result.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    result.kind = S_ISREG(status.st_mode) ? PathTarget::Kind::Regular : PathTarget::Kind::Other;
    if (result.kind == PathTarget::Kind::Other)
        result.what = kindWords(status.st_mode);
    return result;
}

int replaceWholeFile(const std::string& target, const std::string& bytes) {
    return writeWholeFile(target, bytes, false);
}

int saveWholeFile(const std::string& target, const std::string& bytes) { return writeWholeFile(target, bytes, true); }

int publishWholeFile(const std::string& path, const std::string& bytes) {
    constexpr mode_t kReadableByAll = 0644;
    if (const int refusal = refusalToReplace(path); refusal != 0)
        return refusal;
    std::string staged;  // beside the file: the rename stays on one file system
    const FileSizeSignalIgnored sizeSignalIgnored;
    const int fd = makeStagedFile(path, staged);
    if (fd < 0)
        return errno;
    int error = ::fchmod(fd, kReadableByAll) == 0 ? writeAll(fd, bytes) : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(staged.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(staged.c_str());
    return error;
}

std::string otherThanAFile(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return "a device";
    return kindWords(status.st_mode);
}

int overwriteWholeFile(const std::string& path, const std::string& bytes) {
    // Never opened unless a regular file: opening a device can act on it.
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0)
        return errno;
    if (!S_ISREG(before.st_mode))
        return EEXIST;
    // O_NONBLOCK: a FIFO put there meanwhile is opened without waiting for a reader, then refused.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? EEXIST : errno;
    struct stat status {};
    int error = ::fstat(fd, &status) != 0 ? errno : (S_ISREG(status.st_mode) ? 0 : EEXIST);
    const FileSizeSignalIgnored sizeSignalIgnored;
    if (error == 0 && ::ftruncate(fd, 0) != 0)
        error = errno;
    if (error == 0)
        error = writeAll(fd, bytes);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

}  // namespace ostrel::os::linux_file
