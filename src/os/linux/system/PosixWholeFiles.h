// A small file read whole, and replaced whole so that no reader ever sees it half-written.
#pragma once

#include <cstddef>
#include <string>

#include "os/WholeFiles.h"

namespace ostrel::os::linux_file {

// Reads the file at `path`, following symbolic links. Missing: nothing there (ENOENT,
// or a path that runs through a file). Failed: something is there but cannot be read,
// or is not a regular file (never opened in a way that could wait, e.g. on a FIFO), or
// is larger than `sizeLimit` bytes. Read: its bytes and the identity of the file opened.
FileRead readWholeFile(const std::string& path, std::size_t sizeLimit);

// The file that writing `path` must replace so that a symbolic link stays a link: the
// final target of every link on the way, also when that target does not exist yet.
// `path` itself when it is no link.
std::string replacementTarget(const std::string& path);

// Writes `bytes` to a new file beside `target` (a short name of its own in the same
// folder, so that a name at the length limit still fits), flushes it to the disk and renames it
// over `target`, in one step for every reader. An existing target's permissions and,
// where allowed, owner carry over; a new file is readable by its owner only. Exceeding
// the file-size limit fails with EFBIG instead of ending the process, and the staged
// file is removed on every failure. A target that exists but is no regular file is
// left as it is: EEXIST. @return 0, or the errno of the step that failed.
int replaceWholeFile(const std::string& target, const std::string& bytes);

// As replaceWholeFile(), for a document the user names: a new file is created with
// 0666 less the umask, as any program's new document is.
int saveWholeFile(const std::string& target, const std::string& bytes);

// What is at `path`, following symbolic links (stat): Missing for ENOENT and ENOTDIR.
PathTarget lookUpPath(const std::string& path);

// Writes `bytes` to a new file beside `path`, readable by everyone (0644), and renames
// it over `path`, without flushing either to the disk: a reader sees the old file or
// the new one, whole. Anything at `path` but a regular file is left as it is: EEXIST.
// The staged file, a short name of its own in the same folder, is removed on every
// failure. @return 0, or the errno of the step that failed.
int publishWholeFile(const std::string& path, const std::string& bytes);

// What is at `path`, not following a final link, when it is no regular file:
// "a FIFO", "a device", "a symbolic link", "a folder", "a socket"; else empty.
std::string otherThanAFile(const std::string& path);

// Truncates the regular file at `path` and writes `bytes` into it (never creating
// one, never following a final link, never waiting on what is not a regular file:
// EEXIST). @return 0, or the errno of the step that failed.
int overwriteWholeFile(const std::string& path, const std::string& bytes);

// The files of the disk, through the functions above.
class PosixWholeFiles : public WholeFiles {
public:
    FileRead read(const std::string& path, std::size_t sizeLimit) override { return readWholeFile(path, sizeLimit); }
    std::string replacementTarget(const std::string& path) override { return linux_file::replacementTarget(path); }
    int replace(const std::string& target, const std::string& bytes) override {
        return replaceWholeFile(target, bytes);
    }
    int publish(const std::string& path, const std::string& bytes) override { return publishWholeFile(path, bytes); }
    int save(const std::string& target, const std::string& bytes) override { return saveWholeFile(target, bytes); }
    PathTarget lookUp(const std::string& path) override { return lookUpPath(path); }
    std::string otherThanAFile(const std::string& path) override { return linux_file::otherThanAFile(path); }
    int overwrite(const std::string& path, const std::string& bytes) override {
        return overwriteWholeFile(path, bytes);
    }
};

}  // namespace ostrel::os::linux_file
