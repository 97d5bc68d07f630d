// What the program writes, when something other than its own regular file stands at
// the path: a FIFO, a device, a symbolic link or a folder is left exactly as it was.
// And a file name at the length limit is still written whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "os/linux/system/PosixWholeFiles.h"
#include "os/linux/system/PulseLogFile.h"

namespace ostrel {
namespace {

using namespace os::linux_file;

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Occupant {
    const char* name;
    const char* kind;  // as otherThanAFile says it
    std::function<int(const std::string& path, const std::string& regularFile)> make;
    bool needsRoot = false;
};

// Each kind of thing that is not a regular file, made at a path.
const Occupant kOccupants[] = {
    {"Fifo", "a FIFO", [](const std::string& path, const std::string&) { return ::mkfifo(path.c_str(), 0644); }},
    {"Link", "a symbolic link",
     [](const std::string& path, const std::string& file) { return ::symlink(file.c_str(), path.c_str()); }},
    {"Folder", "a folder", [](const std::string& path, const std::string&) { return ::mkdir(path.c_str(), 0755); }},
    {"Device", "a device",
     [](const std::string& path, const std::string&) { return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)); },
     true},
};

class NotARegularFile : public testing::TestWithParam<Occupant> {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        if (GetParam().needsRoot && ::geteuid() != 0)
            GTEST_SKIP() << "only root makes a device node";
        std::ofstream(regularFile_) << "the user's own\n";
        ASSERT_EQ(GetParam().make(path_, regularFile_), 0) << std::strerror(errno);
        ASSERT_EQ(::lstat(path_.c_str(), &made_), 0);
    }

    // What is at the path is what was made, and the file a link points to is untouched.
    void expectLeftAsItWas() const {
        struct stat now {};
        ASSERT_EQ(::lstat(path_.c_str(), &now), 0);
        EXPECT_EQ(now.st_mode, made_.st_mode);
        EXPECT_EQ(now.st_ino, made_.st_ino);
        EXPECT_EQ(fileText(regularFile_), "the user's own\n");
        EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(".ostrel-"),
                  QStringList{})
            << "a staged file was left behind";
    }

    QTemporaryDir folder_;
    const std::string path_ = folder_.filePath(QStringLiteral("metrics.prom")).toStdString();
    const std::string regularFile_ = folder_.filePath(QStringLiteral("elsewhere")).toStdString();
    struct stat made_ {};
};

TEST_P(NotARegularFile, IsNamedForTheRefusal) { EXPECT_EQ(otherThanAFile(path_), GetParam().kind); }

TEST_P(NotARegularFile, IsNotReplacedByAPublication) {
    EXPECT_NE(publishWholeFile(path_, "ostrel_running 1\n"), 0);
    expectLeftAsItWas();
}

TEST_P(NotARegularFile, IsNotRewrittenInPlace) {
    EXPECT_EQ(overwriteWholeFile(path_, "ostrel_running 0\n"), EEXIST);
    expectLeftAsItWas();
}

// The settings are written through a link to its final target, so a link is the
// caller's to follow; whatever stands at the target itself is never replaced.
TEST_P(NotARegularFile, IsNotReplacedAsASettingsFile) {
    if (std::string(GetParam().name) == "Link")
        GTEST_SKIP() << "a link is followed to its target: LinkedFile in settings_store_test";
    EXPECT_NE(replaceWholeFile(path_, "[Initial]\n"), 0);
    expectLeftAsItWas();
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotARegularFile, testing::ValuesIn(kOccupants),
                         [](const testing::TestParamInfo<Occupant>& info) { return std::string(info.param.name); });

TEST(RegularFile, IsNamedAsNothingToRefuse) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("a.prom")).toStdString();
    EXPECT_EQ(otherThanAFile(path), "") << "nothing there";
    std::ofstream(path) << "x";
    EXPECT_EQ(otherThanAFile(path), "");
}

// The pulse log's day file, where something else stands at its name: the log stops
// with one line naming it, at once (a FIFO would have held the program until someone
// read it), and what is there is left as it was.
TEST_P(NotARegularFile, StopsThePulseLogRatherThanWriteIntoIt) {
    os::linux_log::PulseLogFile log(folder_.path().toStdString(), "header");
    log.append({1'797'323'401, 0}, "row");  // 2026-12-15T08:30:01Z
    ASSERT_EQ(log.currentFilePath(), folder_.filePath(QStringLiteral("pulses-2026-12-15.csv")).toStdString());
    ASSERT_EQ(::rename(path_.c_str(), log.currentFilePath().c_str()), 0) << std::strerror(errno);
    log.flush();
    if (std::string(GetParam().name) == "Link") {
        // A link to a regular file is appended through.
        EXPECT_EQ(log.failure(), std::nullopt);
        EXPECT_EQ(fileText(regularFile_), "the user's own\nrow\n");
        return;
    }
    EXPECT_EQ(log.failure(), "pulse log stopped: " + log.currentFilePath() + " is not a regular file");
    struct stat now {};
    ASSERT_EQ(::lstat(log.currentFilePath().c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, made_.st_ino);
}

// The log's folder removed while the log is open (a clean-up, a mistaken rm -r): the
// next write finds the file gone and makes the folder and the day's file again,
// with their header, and says how often; the lines are not written into nothing.
TEST(PulseLogFile, MakesItsFileAgainWhenItWasRemovedWhileOpen) {
    QTemporaryDir temporary;
    const std::string folder = temporary.filePath(QStringLiteral("state/ostrelo")).toStdString();
    os::linux_log::PulseLogFile log(folder, "header");
    const os::PulseLog::Clock::time_point start{};
    log.append({1'797'323'401, 0}, "first");
    log.flushIfDue(start);
    ASSERT_EQ(fileText(log.currentFilePath()), "header\nfirst\n");

    ASSERT_TRUE(QDir(QString::fromStdString(folder)).removeRecursively());
    log.append({1'797'323'402, 0}, "second");
    log.flushIfDue(start + os::linux_log::PulseLogFile::kFlushInterval);
    EXPECT_EQ(log.failure(), std::nullopt);
    EXPECT_EQ(fileText(log.currentFilePath()), "header\nsecond\n");
    EXPECT_EQ(log.reopenedAfterRemoval(), 1);
    EXPECT_EQ(log.openFilePath(), log.currentFilePath());

    // Still there: nothing more to say.
    log.append({1'797'323'403, 0}, "third");
    log.flush();
    EXPECT_EQ(log.reopenedAfterRemoval(), 1);
    EXPECT_EQ(fileText(log.currentFilePath()), "header\nsecond\nthird\n");
}

// A name of 255 bytes, the usual limit: the staged file beside it has a short name of its own.
TEST(RegularFile, WithANameAtTheLengthLimitIsWrittenWhole) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QString(255, QLatin1Char('n'))).toStdString();
    EXPECT_EQ(publishWholeFile(path, "published\n"), 0);
    EXPECT_EQ(fileText(path), "published\n");
    EXPECT_EQ(replaceWholeFile(path, "replaced\n"), 0);
    EXPECT_EQ(fileText(path), "replaced\n");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(RegularFile, IsRewrittenInPlaceButNeverCreated) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("m.prom")).toStdString();
    EXPECT_EQ(overwriteWholeFile(path, "x\n"), ENOENT);
    std::ofstream(path) << "ostrel_running 1\nand more text than the new one\n";
    EXPECT_EQ(overwriteWholeFile(path, "ostrel_running 0\n"), 0);
    EXPECT_EQ(fileText(path), "ostrel_running 0\n");
}

}  // namespace
}  // namespace ostrel
