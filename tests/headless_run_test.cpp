// The real program run headless on a pseudo-terminal, with no display: it pulses
// and logs; SIGTERM or SIGINT end it with the port released for the next user,
// the log written and status 0; SIGHUP reopens its log after a rotation. The
// modem-line shim gives the pseudo-terminal the DTR line it lacks.
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "os/linux/serial/SerialPort.h"
#include "support/PseudoTerminal.h"

namespace ostrel::test {
namespace {

// Bounds on waits for what takes a second or two; nothing is judged on the time taken.
constexpr int kPulsesWaitMs = 60'000;
constexpr int kEndWaitMs = 20'000;
constexpr uid_t kNobody = 65534;

std::string fileText(const QString& path) {
    std::ifstream file(path.toStdString());
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The datagram socket that systemd would listen on for a Type=notify service.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& path)
        : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~NotifySocket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool bound() const { return bound_; }

    // Every message so far, one a line.
    const std::string& received() {
        char buffer[4096];
        for (ssize_t size; (size = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;)
            messages_ += std::string(buffer, static_cast<std::size_t>(size)) + '\n';
        return messages_;
    }

private:
    int fd_;
    bool bound_ = false;
    std::string messages_;
};

class HeadlessRunTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        ASSERT_FALSE(pty_.slavePath().empty());
        ASSERT_TRUE(notify_.bound()) << std::strerror(errno);
        // Root checks the release as the user nobody, who must be let at the device.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chmod(pty_.slavePath().c_str(), 0666), 0);
        }
        ASSERT_EQ(refusalForAnotherOpener(), 0) << "the pseudo-terminal is not free before the run";
    }

    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(kEndWaitMs);
        }
    }

    void start(const QStringList& arguments, bool withModemLines = true) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(variable));
        environment.insert(QStringLiteral("HOME"), home_.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home_.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("NOTIFY_SOCKET"), notifyPath());
        for (const auto& [variable, value] : extraEnvironment_)
            environment.insert(variable, value);
        // The user nobody may not reach a build folder inside a private one (a clone
        // under /root, or a mktemp folder): it runs copies from the opened home.
        QString program = QStringLiteral(OSTRELO_EXECUTABLE);
        QString shim = QStringLiteral(PTY_MODEM_SHIM);
        if (asNobody_) {
            program = reachableCopy(program);
            shim = reachableCopy(shim);
        }
        if (withModemLines) {
            environment.insert(QStringLiteral("LD_PRELOAD"), shim);
            // In a sanitizer build the shim comes before the sanitizer's runtime.
            const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               sanitizer + (sanitizer.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
        }
        program_.setProcessEnvironment(environment);
        if (asNobody_) {
            // Root may write anywhere: the refusal a user meets needs a user. The
            // temporary home is opened to it; what it may not write stays closed.
            ASSERT_EQ(::chmod(home_.path().toLocal8Bit().constData(), 0755), 0);
            program_.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                    ::_exit(126);
            });
        }
#ifdef SERVICE_SANDBOX
        if (sandboxed_) {
            program_.start(QStringLiteral(SERVICE_SANDBOX),
                           QStringList{QStringLiteral(SERVICE_UNIT), QStringLiteral(OSTRELO_EXECUTABLE)} + arguments);
            ASSERT_TRUE(program_.waitForStarted());
            return;
        }
#endif
        program_.start(program, arguments);
        ASSERT_TRUE(program_.waitForStarted());
    }

    // `path` copied into the temporary home, which is opened to every user.
    QString reachableCopy(const QString& path) const {
        const QString copy = home_.filePath(QFileInfo(path).fileName());
        if (!QFileInfo::exists(copy))
            QFile::copy(path, copy);
        return copy;
    }

    QString ptyName() const { return QString::fromStdString(pty_.slavePath()); }
    QString notifyPath() const { return home_.filePath(QStringLiteral("notify")); }
    QString logFolder() const { return home_.filePath(QStringLiteral("state/ostrelo")); }
    QStringList logFiles() const {
        return QDir(logFolder()).entryList({QStringLiteral("pulses-*.csv")}, QDir::Files, QDir::Name);
    }

    std::size_t loggedEdges() const {
        std::size_t edges = 0;
        for (const QString& file : logFiles())
            edges += countOf(fileText(QDir(logFolder()).filePath(file)), ",edge,");
        return edges;
    }

    // Waits for `condition`, or for the program to end first. @return whether it came.
    template <typename Condition>
    bool waitFor(Condition condition) {
        return QTest::qWaitFor([&] { return condition() || program_.state() == QProcess::NotRunning; },
                               kPulsesWaitMs) &&
               condition();
    }

    std::string output() {
        output_ += program_.readAllStandardOutput().toStdString();
        return output_;
    }

    // Sends `signalNumber` and waits for the end. @return false when it did not end.
    bool endWith(int signalNumber) {
        ::kill(static_cast<pid_t>(program_.processId()), signalNumber);
        return program_.waitForFinished(kEndWaitMs);
    }

    // 0 when another opener may take the device now. Root tries as the user
    // nobody, whom exclusive mode refuses; anyone else as themselves.
    int refusalForAnotherOpener() const {
        if (::geteuid() == 0)
            return refusalForNobody(pty_.slavePath());
        const os::PortOpenResult opened = os::linux_serial::openSerialDevice(pty_.slavePath());
        os::linux_serial::closeSerialDevice(opened.handle);
        return opened.error;
    }

    std::map<QString, QString> extraEnvironment_;  // on top of the test's own
    bool asNobody_ = false;                        // run as the user nobody (when root)
    bool sandboxed_ = false;                       // under the service unit's system call filter
    QTemporaryDir home_;
    PseudoTerminal pty_;
    NotifySocket notify_{notifyPath().toStdString()};
    QProcess program_;
    std::string output_;
};

class HeadlessStopTest : public HeadlessRunTest, public testing::WithParamInterface<int> {};

TEST_P(HeadlessStopTest, PulsesThenReleasesThePortAndWritesTheLog) {
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps", "--log"});
    ASSERT_TRUE(waitFor([&] { return loggedEdges() >= 2; }))
        << "no pulses logged; stdout: " << output() << "stderr: " << program_.readAllStandardError().toStdString();
    EXPECT_NE(output().find("Z started: port " + pty_.slavePath() + "; 1 PPS; "), std::string::npos) << output();
    EXPECT_NE(notify_.received().find("READY=1\n"), std::string::npos) << notify_.received();
    EXPECT_NE(refusalForAnotherOpener(), 0) << "the port is not held exclusively";

    const std::string signalName = std::string("SIG") + ::sigabbrev_np(GetParam());
    ASSERT_TRUE(endWith(GetParam())) << "it did not end on " << signalName;
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_EQ(program_.readAllStandardError().toStdString(), "");
    EXPECT_NE(notify_.received().find("STOPPING=1"), std::string::npos) << notify_.received();
    EXPECT_EQ(refusalForAnotherOpener(), 0) << "the port was left held or exclusive";

    // Every pulse it counted is in the log: the last ones were written at the end.
    std::smatch sent;
    const std::string text = output();
    ASSERT_TRUE(std::regex_search(text, sent, std::regex("stopped \\(" + signalName + "\\): Pulses: (\\d+) sent")))
        << text;
    EXPECT_EQ(std::stoul(sent[1].str()), loggedEdges());
}

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessStopTest, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(::sigabbrev_np(info.param));
                         });

// Port, 1 PPS and the log from the window's settings; the file is left as it was.
TEST_F(HeadlessRunTest, ReopensTheLogOnSighupAfterARotation) {
    const QString settingsPath = home_.filePath(QStringLiteral("config/ostrelo/ostrelo.conf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath).path()));
    const std::string settings = "[Initial]\nPort=" + pty_.slavePath() + "\n1PPS=1\nLogPulses=1\n";
    std::ofstream(settingsPath.toStdString()) << settings;

    start({"--headless"});
    ASSERT_TRUE(waitFor([&] { return loggedEdges() >= 1; })) << output();
    for (const QString& file : logFiles())
        ASSERT_TRUE(QDir(logFolder()).rename(file, file + QStringLiteral(".1")));
    ::kill(static_cast<pid_t>(program_.processId()), SIGHUP);
    EXPECT_TRUE(waitFor([&] { return output().find("pulse log reopened") != std::string::npos; })) << output();
    ASSERT_TRUE(waitFor([&] { return loggedEdges() >= 1; })) << "nothing logged after the rotation: " << output();
    const std::string rotated = fileText(QDir(logFolder()).filePath(logFiles().front()));
    EXPECT_EQ(rotated.rfind("utc_time,kind,lateness_ns,lateness_of,ioctl_ns,result,period_ns,set_width_ns,wire_width_"
                            "ns,echo_ns,utc_bound_ns,echo_width_ns\n",
                            0),
              0u)
        << "no header: " << rotated;

    ASSERT_TRUE(endWith(SIGTERM));
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_EQ(fileText(settingsPath), settings) << "the settings file was written";
}

#ifdef SERVICE_SANDBOX
// The service unit's system call filter, address families and no writable-executable
// memory, applied as systemd would: the port opened through a link, the pulses, the
// clock's state (adjtimex), SCHED_FIFO,
// the log and its reopening, sd_notify and the stop on SIGTERM all get through. A call
// the filter lacks kills the program with SIGSYS.
TEST_F(HeadlessRunTest, RunsUnderTheServiceUnitsSystemCallFilter) {
    // The port by a stable link, as /dev/serial/by-id names one: resolved under the filter too.
    const QString link = home_.filePath(QStringLiteral("usb-Test_Adapter_0001-if00-port0"));
    ASSERT_EQ(::symlink(pty_.slavePath().c_str(), link.toLocal8Bit().constData()), 0) << std::strerror(errno);
    sandboxed_ = true;
    start({"--headless", "--no-settings", "--port", link, "--pps", "--log"});
    ASSERT_TRUE(waitFor([&] { return loggedEdges() >= 5; }))
        << "no pulses logged; stdout: " << output() << "stderr: " << program_.readAllStandardError().toStdString();
    EXPECT_NE(notify_.received().find("READY=1\n"), std::string::npos) << notify_.received();
    if (::geteuid() == 0) {
        EXPECT_NE(output().find("real-time priority: granted"), std::string::npos) << output();
    }
    for (const QString& file : logFiles())
        ASSERT_TRUE(QDir(logFolder()).rename(file, file + QStringLiteral(".1")));
    ::kill(static_cast<pid_t>(program_.processId()), SIGHUP);
    EXPECT_TRUE(waitFor([&] { return output().find("pulse log reopened") != std::string::npos; })) << output();

    ASSERT_TRUE(endWith(SIGTERM));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit) << "killed: a call outside the filter? " << output();
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_EQ(program_.readAllStandardError().toStdString(), "");
    EXPECT_NE(notify_.received().find("STOPPING=1"), std::string::npos) << notify_.received();
    EXPECT_TRUE(std::regex_search(output(), std::regex("Clock: synchronized|clock not synchronized"))) << output();
}
#endif

// Every line of `text` that contains `part`.
std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

const std::regex kTimePrefix("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ .*");

// A state folder the user may not write: the log says it was refused (not that some
// folder below is missing), with the time prefix of every line, and names no file;
// the pulses go on.
TEST_F(HeadlessRunTest, AStateFolderItMayNotWriteStopsTheLogWithEacces) {
    const QString locked = home_.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_EQ(::chmod(locked.toLocal8Bit().constData(), 0555), 0);
    extraEnvironment_[QStringLiteral("XDG_STATE_HOME")] = locked + QStringLiteral("/state");
    asNobody_ = ::geteuid() == 0;
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps", "--log"});

    ASSERT_TRUE(waitFor([&] { return output().find("pulse log stopped") != std::string::npos; }))
        << output() << program_.readAllStandardError().toStdString();
    const std::vector<std::string> stopped = linesWith(output(), "pulse log stopped");
    ASSERT_EQ(stopped.size(), 1u) << output();
    EXPECT_TRUE(std::regex_match(stopped.front(), kTimePrefix)) << stopped.front();
    EXPECT_NE(stopped.front().find("Permission denied (EACCES) creating the folder " + locked.toStdString() + "/state"),
              std::string::npos)
        << stopped.front();
    EXPECT_EQ(output().find("pulse log: "), std::string::npos) << "a file was named: " << output();

    ASSERT_TRUE(endWith(SIGTERM));
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_EQ(program_.readAllStandardError().toStdString(), "");
    const std::string text = output();
    EXPECT_TRUE(std::regex_search(text, std::regex("stopped \\(SIGTERM\\): Pulses: [1-9]\\d* sent"))) << text;
}

// ALSA with no "default" device at all: the start line says the sound is off and why.
TEST_F(HeadlessRunTest, NoSoundDeviceIsSaidInTheStartLine) {
    const QString emptyConfig = home_.filePath(QStringLiteral("alsa.conf"));
    std::ofstream(emptyConfig.toStdString()) << "# no devices\n";
    extraEnvironment_[QStringLiteral("ALSA_CONFIG_PATH")] = emptyConfig;
    start({"--headless", "--no-settings", "--tick"});

    ASSERT_TRUE(waitFor([&] { return output().find(" started: ") != std::string::npos; })) << output();
    const std::string started = linesWith(output(), " started: ").front();
    EXPECT_NE(started.find("started: No port: tick and beep only; Tick; no sound: device \"default\" could not be "
                           "opened: No such file or directory (ENOENT); "),
              std::string::npos)
        << started;
    ASSERT_TRUE(endWith(SIGTERM));
    EXPECT_EQ(program_.exitCode(), 0);
}

// A pulled adapter turns the state light red and its return turns it back: the
// output says each change of colour as it happens, with the reason first.
TEST_F(HeadlessRunTest, SaysTheLightTurningRedWhenThePortIsLostAndBackAfter) {
    const QString unplugged = home_.filePath(QStringLiteral("unplugged"));
    extraEnvironment_[QStringLiteral("OSTREL_TEST_UNPLUG_FLAG")] = unplugged;
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps"});
    ASSERT_TRUE(waitFor([&] { return output().find(" started: ") != std::string::npos; })) << output();

    std::ofstream(unplugged.toStdString()) << "";
    ASSERT_TRUE(waitFor([&] { return output().find("Z state Not pulsing: port lost: ") != std::string::npos; }))
        << output();
    std::filesystem::remove(unplugged.toStdString());
    ASSERT_TRUE(waitFor([&] {
        return output().find("Z state Warning: port lost and back in the last minute") != std::string::npos;
    })) << output();
    EXPECT_EQ(countOf(output(), "Z state Not pulsing:"), 1u) << "the same colour was said again: " << output();
    ASSERT_TRUE(endWith(SIGTERM));
    EXPECT_EQ(program_.exitCode(), 0);
}

// A metrics file that cannot be written is said once, with the system's reason, and
// the run goes on pulsing; it is tried again every 10 s.
TEST_F(HeadlessRunTest, SaysOnceThatTheMetricsFileCannotBeWrittenAndPulsesOn) {
    const std::string path = home_.filePath(QStringLiteral("missing/ostrelo.prom")).toStdString();
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps", "--log", "--metrics",
           QString::fromStdString(path)});
    ASSERT_TRUE(waitFor([&] { return loggedEdges() >= 2; })) << output();
    ASSERT_TRUE(endWith(SIGTERM));
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_EQ(countOf(output(), "Z metrics file " + path + " not written: No such file or directory\n"), 1u)
        << output();
}

// Output that goes to the journal (JOURNAL_STREAM names it) says each line's syslog
// priority first, so that the journal files the port's loss as an error and the
// lines of a sound state as information; on a pipe the lines stay bare (above).
TEST_F(HeadlessRunTest, PrefixesEachLineWithItsPriorityWhenTheOutputIsTheJournal) {
    const QString journal = home_.filePath(QStringLiteral("journal"));
    std::ofstream(journal.toStdString()) << "";
    struct stat status {};
    ASSERT_EQ(::stat(journal.toLocal8Bit().constData(), &status), 0);
    extraEnvironment_[QStringLiteral("JOURNAL_STREAM")] = QStringLiteral("%1:%2").arg(status.st_dev).arg(status.st_ino);
    const QString unplugged = home_.filePath(QStringLiteral("unplugged"));
    extraEnvironment_[QStringLiteral("OSTREL_TEST_UNPLUG_FLAG")] = unplugged;
    program_.setStandardOutputFile(journal);
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps"});
    ASSERT_TRUE(waitFor([&] { return fileText(journal).find(" started: ") != std::string::npos; }))
        << fileText(journal);
    std::ofstream(unplugged.toStdString()) << "";
    ASSERT_TRUE(waitFor([&] {
        return fileText(journal).find("Z state Not pulsing: port lost: ") != std::string::npos;
    })) << fileText(journal);
    ASSERT_TRUE(endWith(SIGTERM));

    const std::string text = fileText(journal);
    const std::regex line("^<[346]>\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ .*");
    for (const std::string& each : linesWith(text, "Z "))
        EXPECT_TRUE(std::regex_match(each, line)) << each;
    const std::vector<std::string> lost = linesWith(text, "Z state Not pulsing: port lost: ");
    ASSERT_EQ(lost.size(), 1u) << text;
    EXPECT_EQ(lost.front().rfind("<3>", 0), 0u) << lost.front();
    const std::vector<std::string> stopped = linesWith(text, "Z stopped (SIGTERM): ");
    ASSERT_EQ(stopped.size(), 1u) << text;
    EXPECT_EQ(stopped.front().rfind("<6>", 0), 0u) << stopped.front();
}

// A pseudo-terminal refuses DTR: the window's "Unable to configure" in one line, status 4.
TEST_F(HeadlessRunTest, RefusesAPortWithoutDtrAndReleasesIt) {
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps"}, false);
    ASSERT_TRUE(program_.waitForFinished(kEndWaitMs));
    EXPECT_EQ(program_.exitCode(), 4);
    EXPECT_EQ(program_.readAllStandardError().toStdString(),
              "ostrelo: Unable to configure the serial port: " + pty_.slavePath() + ": not a serial port.\n");
    EXPECT_EQ(output(), "");
    EXPECT_EQ(refusalForAnotherOpener(), 0) << "the port was left held or exclusive";
}

}  // namespace
}  // namespace ostrel::test
