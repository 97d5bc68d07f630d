// Small files read whole and replaced whole, so that no reader ever sees one half-written.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel::os {

// Which file a name stands for, as the kernel tells files apart: every name, hard
// link and symbolic link of one file gives the same identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileRead {
    enum class Outcome { Read, Missing, Failed };
    Outcome outcome = Outcome::Missing;
    std::string bytes;      // when Read
    std::string reason;     // when Failed: the system's text, e.g. "Permission denied"
    FileIdentity identity;  // when Read: the file that was read
};

// What a path names, following symbolic links.
struct PathTarget {
    enum class Kind { Missing, Regular, Other, Failed };
    Kind kind = Kind::Missing;
    FileIdentity identity;  // when Regular or Other
    // When Other: what it is instead ("a folder", "a character device", "a FIFO", ...);
    // when Failed: the system's text.
    std::string what;
};

class WholeFiles {
public:
    virtual ~WholeFiles() = default;

    // Reads the file at `path`, following symbolic links. Missing: nothing there.
    // Failed: something is there but cannot be read, is not a regular file, or is
    // larger than `sizeLimit` bytes.
    virtual FileRead read(const std::string& path, std::size_t sizeLimit) = 0;

    // The file that writing `path` must replace so that a symbolic link stays a
    // link: the final target of every link on the way. `path` itself when it is no link.
    virtual std::string replacementTarget(const std::string& path) = 0;

    // Replaces `target` with `bytes` in one step for every reader, keeping an
    // existing file's permissions. @return 0, or the errno of the step that failed.
    virtual int replace(const std::string& target, const std::string& bytes) = 0;

    // As replace(), for a document the user names (a picture): a new file gets the
    // permissions the user's umask leaves, as any program's new document does.
    // @return 0, or the errno of the step that failed.
    virtual int save(const std::string& target, const std::string& bytes) = 0;

    // What is at `path`, following symbolic links; nothing is opened.
    virtual PathTarget lookUp(const std::string& path) = 0;

    // Replaces the file at `path` with `bytes` in one step for every reader, as
    // replace() does but for figures other programs read and that are rewritten
    // often: the file is readable by everyone (0644) and the write does not wait
    // for the disk. Anything at `path` but a regular file (a FIFO, a device, a
    // symbolic link, a folder) is left as it is: EEXIST.
    // @return 0, or the errno of the step that failed.
    virtual int publish(const std::string& path, const std::string& bytes) = 0;

    // What stands at `path` when it is not a regular file, a final symbolic link
    // not followed: "a FIFO", "a device", "a symbolic link", "a folder", "a socket";
    // empty when nothing is there or a regular file is.
    virtual std::string otherThanAFile(const std::string& /*path*/) { return {}; }

    // Rewrites the regular file at `path` in place, for a last word when publish()
    // cannot stage a file beside it (a full disk, a folder no longer writable): a
    // reader may see it half-written, and a write that fails leaves it empty or cut,
    // never with the old text. Creates nothing; anything but a regular file: EEXIST.
    // @return 0, or the errno of the step that failed.
    virtual int overwrite(const std::string& /*path*/, const std::string& /*bytes*/) { return ENOSYS; }
};

}  // namespace ostrel::os
