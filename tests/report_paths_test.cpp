// The real program's --report against every kind of path it may be given: the
// picture never replaces one of its inputs or anything that is not a regular
// file, a write that fails (a full disk) leaves the old picture and nothing
// beside it, a stop while drawing leaves the old picture whole, a file named
// twice counts once, and a name that is not UTF-8 is the file of that name.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <QTemporaryDir>

#include "report_fixture.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Bounds a run that went wrong (a FIFO opened for writing waits for a reader).
constexpr auto kRunBound = 30s;

std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    return text;
}

struct ProgramRun {
    bool ended = false;  // by itself, in time
    int status = -1;     // the exit status, when it exited
    int signal = 0;      // the signal that ended it
    std::string output;
    std::string errors;
};

// Starts the built program with `arguments` as bytes, in `folder`, without a
// display; a positive `fileSizeLimit` caps every file it writes, as a full disk
// would. `whileRunning` is called with the child's pid until it returns false.
ProgramRun runProgram(const std::string& folder, const std::vector<std::string>& arguments, rlim_t fileSizeLimit = 0,
                      const std::function<bool(pid_t)>& whileRunning = {}) {
    std::vector<std::string> words{OSTRELO_EXECUTABLE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);  // as a shell starts it
        ::umask(022);
        if (fileSizeLimit > 0) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // Read on their own threads, so that a full pipe never stops the child.
    ProgramRun run;
    std::thread outputReader([&] { run.output = readAll(out[0]); });
    std::thread errorReader([&] { run.errors = readAll(err[0]); });
    const auto deadline = std::chrono::steady_clock::now() + kRunBound;
    int status = 0;
    bool watching = static_cast<bool>(whileRunning);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            status = -1;
            break;
        }
        if (watching)
            watching = whileRunning(child);
        std::this_thread::sleep_for(2ms);
    }
    outputReader.join();
    errorReader.join();
    ::close(out[0]);
    ::close(err[0]);
    if (status == -1)
        return run;
    run.ended = true;
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    return run;
}

// A folder with the fixture's day file as log.csv and an old picture of each kind.
class ReportPaths : public testing::Test {
public:
    std::string at(const std::string& name) const { return folder + "/" + name; }

    std::string folder;

protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder = dir_.path().toStdString();
        writeFile(at("log.csv"), kSecondDay);
        writeFile(at("old.png"), "an old picture");
        writeFile(at("old.svg"), "an old drawing");
    }
    // The folder's Qt cannot remove a name that is not UTF-8.
    void TearDown() override { fs::remove_all(folder); }

private:
    QTemporaryDir dir_;
};

struct PathCase {
    const char* name;
    // Makes what the case needs in the folder and returns the arguments.
    std::function<std::vector<std::string>(const ReportPaths&)> setUp;
    int status;
    const char* says;   // part of the error output; empty for none
    const char* wrote;  // the picture that must be there afterwards, whole; empty for none
    rlim_t fileSizeLimit = 0;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> draw(const std::string& input, const std::string& output) {
    return {"--report", input, "--output", output};
}

const PathCase kPathCases[] = {
    {"TheInputItself",
     [](const ReportPaths& t) {
         fs::copy_file(t.at("log.csv"), t.at("day.svg"));
         return draw("day.svg", "day.svg");
     },
     1, "day.svg: is one of the pulse log's files read; a picture never replaces its input.", ""},
    {"TheInputThroughASymbolicLink",
     [](const ReportPaths& t) {
         fs::create_symlink("log.csv", t.at("link.png"));
         return draw("log.csv", "link.png");
     },
     1, "link.png: is one of the pulse log's files read", ""},
    {"TheInputThroughAHardLink",
     [](const ReportPaths& t) {
         fs::create_hard_link(t.at("log.csv"), t.at("hard.svg"));
         return draw("log.csv", "hard.svg");
     },
     1, "hard.svg: is one of the pulse log's files read", ""},
    {"TheInputOfTwoByItsOtherName",
     [](const ReportPaths& t) {
         fs::copy_file(t.at("log.csv"), t.at("other.csv"));
         fs::create_hard_link(t.at("log.csv"), t.at("again.png"));
         return std::vector<std::string>{"--report", "other.csv", "./log.csv", "--output", "again.png"};
     },
     1, "again.png: is one of the pulse log's files read", ""},
    {"ADeviceBehindALink",
     [](const ReportPaths& t) {
         fs::create_symlink("/dev/full", t.at("full.svg"));
         return draw("log.csv", "full.svg");
     },
     1, "full.svg: is a character device, not a regular file; a picture replaces only a regular file.", ""},
    {"AFifo",
     [](const ReportPaths& t) {
         ::mkfifo(t.at("pipe.svg").c_str(), 0600);
         return draw("log.csv", "pipe.svg");
     },
     1, "pipe.svg: is a FIFO, not a regular file", ""},
    {"AFolder",
     [](const ReportPaths& t) {
         fs::create_directory(t.at("folder.png"));
         return draw("log.csv", "folder.png");
     },
     1, "folder.png: is a folder, not a regular file", ""},
    {"AFullDiskUnderAnSvg", [](const ReportPaths&) { return draw("log.csv", "old.svg"); }, 1, "old.svg: File too large",
     "", 4096},
    {"AFullDiskUnderAPng", [](const ReportPaths&) { return draw("log.csv", "old.png"); }, 1, "old.png: File too large",
     "", 4096},
    {"ALinkToAnotherPictureKeepsTheLink",
     [](const ReportPaths& t) {
         fs::create_symlink("old.png", t.at("latest.png"));
         return draw("log.csv", "latest.png");
     },
     0, "", "old.png"},
    {"ANameThatIsNotUtf8",
     [](const ReportPaths& t) {
         fs::copy_file(t.at("log.csv"), t.at("day-\xff.csv"));
         return draw("day-\xff.csv", "picture-\xfe.png");
     },
     0, "", "picture-\xfe.png"},
};

class ReportPathCase : public ReportPaths, public testing::WithParamInterface<PathCase> {};

TEST_P(ReportPathCase, LeavesWhatWasThereOrWritesThePictureWhole) {
    const PathCase& c = GetParam();
    const std::vector<std::string> arguments = c.setUp(*this);
    const std::set<std::string> before = entriesOf(folder);
    const std::string log = fileBytes(at("log.csv"));
    const std::string oldPng = fileBytes(at("old.png"));
    const std::string oldSvg = fileBytes(at("old.svg"));

    const ProgramRun run = runProgram(folder, arguments, c.fileSizeLimit);
    ASSERT_TRUE(run.ended) << "it did not end";
    EXPECT_EQ(run.status, c.status) << run.errors;
    if (*c.says != '\0') {
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    }

    EXPECT_EQ(fileBytes(at("log.csv")), log) << "the pulse log is never written";
    std::set<std::string> expected = before;
    if (*c.wrote != '\0') {
        const bool made = expected.insert(c.wrote).second;
        EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(fileBytes(at(c.wrote)))).size(), QSize(1600, 900));
        if (made) {
            EXPECT_EQ(fs::status(at(c.wrote)).permissions(), fs::perms(0644))
                << "a new file as the umask 022 leaves it";
        }
    } else {
        EXPECT_EQ(fileBytes(at("old.png")), oldPng);
        EXPECT_EQ(fileBytes(at("old.svg")), oldSvg);
    }
    EXPECT_EQ(entriesOf(folder), expected) << "nothing staged is left beside the picture";
    if (fs::is_symlink(at("latest.png"))) {
        EXPECT_EQ(fs::read_symlink(at("latest.png")), "old.png") << "the link stays a link";
    }
}

INSTANTIATE_TEST_SUITE_P(ReportPaths, ReportPathCase, testing::ValuesIn(kPathCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(ReportPaths, AFileNamedTwiceCountsOnce) {
    fs::create_hard_link(at("log.csv"), at("hard.csv"));
    fs::create_symlink("log.csv", at("soft.csv"));
    const ProgramRun run = runProgram(folder, {"--report", "log.csv", "./log.csv", "hard.csv", "soft.csv", "--json"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find("\"count\": 3"), std::string::npos) << run.output;  // the day's 3 edges sent
    EXPECT_NE(run.output.find("\"port_lost\": 1"), std::string::npos) << run.output;
}

// A stop while the picture is drawn (a day's log takes a while) leaves the old one
// whole, or the new one: sent at the first sign of writing, or after 0.3 s.
TEST_F(ReportPaths, AStopWhileDrawingLeavesTheOldPicture) {
    std::string log = "utc_time,kind,lateness_ns,lateness_of,ioctl_ns,result\n";
    for (int second = 0; second < 86'400; ++second) {
        char row[96];
        std::snprintf(row, sizeof row, "2026-12-16T%02d:%02d:%02d.000000Z,edge,%d,completion,3000,ok\n", second / 3600,
                      second / 60 % 60, second % 60, 1'000 + second % 5'000);
        log += row;
    }
    writeFile(at("day.csv"), log);
    const std::string old = fileBytes(at("old.png"));
    const std::set<std::string> before = entriesOf(folder);
    bool stopped = false;
    const auto started = std::chrono::steady_clock::now();
    const ProgramRun run = runProgram(folder, draw("day.csv", "old.png"), 0, [&](pid_t child) {
        if (fileBytes(at("old.png")) != old || entriesOf(folder) != before ||
            std::chrono::steady_clock::now() - started > 300ms) {
            ::kill(child, SIGTERM);
            stopped = true;
        }
        return !stopped;
    });
    ASSERT_TRUE(run.ended) << "it did not end";
    const std::string now = fileBytes(at("old.png"));
    if (now != old) {
        EXPECT_EQ(QImage(QString::fromStdString(at("old.png"))).size(), QSize(1600, 900)) << "a new picture, whole";
    }
    EXPECT_EQ(entriesOf(folder), before) << "nothing staged is left";
    EXPECT_TRUE(stopped || run.status == 0) << run.errors;
}

}  // namespace
}  // namespace ostrel::test
