// The real program run headless on a pseudo-terminal, with no display: it pulses
// and logs; SIGTERM or SIGINT end it with the port released for the next user,
// the log written and status 0; SIGHUP reopens its log after a rotation. The
// modem-line shim gives the pseudo-terminal the DTR line it lacks.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <QDateTime>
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

// SIGQUIT (the terminal's quit key) and SIGXCPU (the CPU time limit) ask to stop as well.
INSTANTIATE_TEST_SUITE_P(Signals, HeadlessStopTest, testing::Values(SIGTERM, SIGINT, SIGQUIT, SIGXCPU),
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
    EXPECT_EQ(
        rotated.rfind(
            "utc_time,kind,lateness_ns,lateness_of,ioctl_ns,result,period_ns,set_width_ns,wire_width_ns,message_ns,"
            "learning,places,echo_ns,utc_bound_ns,echo_width_ns\n",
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
    // Without sound hardware at all, the device's own error is not the reason worth telling.
    const std::string why = QFileInfo::exists(QStringLiteral("/dev/snd"))
                                ? "device \"default\" could not be opened: No such file or directory (ENOENT)"
                                : "this machine has no sound device (/dev/snd is absent)";
    EXPECT_NE(started.find("started: No port: tick and beep only; Tick; no sound: " + why + "; "), std::string::npos)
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

// A counted run ends by itself after its places on the schedule, lost port or
// not; only one whose every place got its pulse ends with status 0: a script
// that goes on by it must not believe its equipment was triggered. Armed a few
// seconds ahead, so that the port is pulled before the first place.
struct CountedRunCase {
    const char* name;
    bool unplugged;
    int exitCode;
    const char* stopLine;  // from "stopped (count reached): " on
};

class HeadlessCountTest : public HeadlessRunTest, public testing::WithParamInterface<CountedRunCase> {};

TEST_P(HeadlessCountTest, EndsWithStatusZeroOnlyWhenEveryPulseWasSent) {
    const QString unplugged = home_.filePath(QStringLiteral("unplugged"));
    extraEnvironment_[QStringLiteral("OSTREL_TEST_UNPLUG_FLAG")] = unplugged;
    const QString startAt =
        QDateTime::currentDateTimeUtc().addSecs(5).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps", "--period", "100ms", "--count", "3",
           "--start-at", startAt});
    ASSERT_TRUE(waitFor([&] { return output().find(" armed: first pulse at ") != std::string::npos; })) << output();
    if (GetParam().unplugged)
        std::ofstream(unplugged.toStdString()) << "";
    ASSERT_TRUE(program_.waitForFinished(kPulsesWaitMs)) << "the run did not end by itself: " << output();

    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), GetParam().exitCode) << output();
    const std::vector<std::string> stopped = linesWith(output(), "Z stopped (count reached): ");
    ASSERT_EQ(stopped.size(), 1u) << output();
    EXPECT_NE(stopped.front().find(std::string("Z stopped (count reached): ") + GetParam().stopLine), std::string::npos)
        << stopped.front();
    EXPECT_EQ(refusalForAnotherOpener(), 0) << "the port is still held";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HeadlessCountTest,
    testing::Values(CountedRunCase{"AllSent", false, 0, "Pulses: 3 sent, "},
                    CountedRunCase{"PortLostThroughout", true, 5,
                                   "0 of 3 pulses sent (3 not sent: port lost); Pulses: none yet"}),
    [](const testing::TestParamInfo<CountedRunCase>& info) { return std::string(info.param.name); });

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

// `path`'s sample of ostrel_running, or "" when the file has none.
std::string runningSample(const QString& path) {
    std::smatch found;
    const std::string text = fileText(path);
    return std::regex_search(text, found, std::regex("\nostrel_running\\{[^}]*\\} (\\d)\n")) ? found[1].str() : "";
}

std::string nameOfSignal(int signalNumber) {
    if (signalNumber >= SIGRTMIN && signalNumber <= SIGRTMAX)
        return "SIGRTMIN+" + std::to_string(signalNumber - SIGRTMIN);
    return std::string("SIG") + ::sigabbrev_np(signalNumber);
}

// Signals nobody sends to stop a service, each of whose default actions would end it:
// each is set aside, said once, and the run pulses on; SIGTERM then ends it cleanly.
TEST_F(HeadlessRunTest, PulsesOnThroughEverySignalThatDoesNotAskToStop) {
    const QString metrics = home_.filePath(QStringLiteral("ostrelo.prom"));
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps", "--log", "--metrics", metrics});
    ASSERT_TRUE(waitFor([&] { return loggedEdges() >= 1; })) << output();
    const int setAside[] = {SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,      SIGIO,   SIGPWR,
                            SIGSTKFLT, SIGXFSZ, SIGPIPE, SIGRTMIN,  SIGRTMIN + 5, SIGRTMAX};
    for (const int signalNumber : setAside) {
        const std::size_t before = loggedEdges();
        for (int time = 0; time < 2; ++time)
            ::kill(static_cast<pid_t>(program_.processId()), signalNumber);
        EXPECT_TRUE(waitFor([&] { return loggedEdges() >= before + 1; }))
            << "no pulse after " << nameOfSignal(signalNumber) << "; stdout: " << output();
        ASSERT_EQ(program_.state(), QProcess::Running) << "ended by " << nameOfSignal(signalNumber);
    }
    for (const int signalNumber : {SIGUSR1, SIGALRM, SIGXFSZ})
        EXPECT_EQ(countOf(output(), "Z " + nameOfSignal(signalNumber) + " ignored: "), 1u) << output();

    ASSERT_TRUE(endWith(SIGTERM));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_NE(output().find("Z stopped (SIGTERM): "), std::string::npos) << output();
    EXPECT_EQ(runningSample(metrics), "0");
    EXPECT_EQ(refusalForAnotherOpener(), 0) << "the port was left held or exclusive";
}

// Standard output closed by its reader (`... | head -1`): the lines it cannot take are
// dropped and counted, and the run goes on until it is asked to stop.
TEST_F(HeadlessRunTest, AClosedOutputDropsLinesAndTheRunGoesOn) {
    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0) << std::strerror(errno);
    const int writeEnd = output[1];
    program_.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    const QString metrics = home_.filePath(QStringLiteral("ostrelo.prom"));
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps", "--log", "--metrics", metrics});
    ::close(writeEnd);
    ASSERT_TRUE(waitFor([&] { return loggedEdges() >= 1; }));
    ::close(output[0]);
    // A line for the closed output.
    ::kill(static_cast<pid_t>(program_.processId()), SIGHUP);
    const std::size_t before = loggedEdges();
    EXPECT_TRUE(waitFor([&] { return loggedEdges() >= before + 2; })) << "no pulses after the output closed";
    ASSERT_EQ(program_.state(), QProcess::Running) << "ended by its closed output";

    ASSERT_TRUE(endWith(SIGTERM));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_EQ(runningSample(metrics), "0");
    EXPECT_EQ(refusalForAnotherOpener(), 0) << "the port was left held or exclusive";
    const std::string errors = program_.readAllStandardError().toStdString();
    EXPECT_TRUE(std::regex_search(
        errors, std::regex("ostrelo: [1-9]\\d* status lines not written to standard output: Broken pipe \\(EPIPE\\)")))
        << errors;
}

// A start date that cannot be armed is refused at the door in one sentence, status 2,
// before the port is touched: not armed "in 8529101 h" nor "in 0 s" and pulsed at once.
TEST_F(HeadlessRunTest, RefusesAStartDateItCannotArmFor) {
    const std::time_t anHourAgo = std::time(nullptr) - 3600;
    char past[32];
    std::strftime(past, sizeof past, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&anHourAgo));
    const std::pair<std::string, std::string> refused[] = {
        {"3000-01-01T00:00:00Z",
         "3000-01-01T00:00:00Z is later than 2262-01-01T00:00:00Z, the latest start the "
         "program can count to."},
        {past, std::string(past) + " has already passed: name a time still to come, or a time of day for its "
                                   "next occurrence."},
    };
    for (const auto& [start, refusal] : refused) {
        this->start({"--headless", "--no-settings", "--port", ptyName(), "--pps", "--start-at",
                     QString::fromStdString(start), "--count", "3"});
        ASSERT_TRUE(program_.waitForFinished(kEndWaitMs)) << start << " was armed: " << output();
        EXPECT_EQ(program_.exitCode(), 2) << start;
        EXPECT_EQ(program_.readAllStandardError().toStdString(), "ostrelo: " + refusal + "\n");
        EXPECT_EQ(output(), "") << start;
        EXPECT_EQ(refusalForAnotherOpener(), 0) << "the port was left held or exclusive";
    }
}

// A metrics path where something other than a regular file stands is refused in one
// sentence, status 2, by both faces (the window's before it looks for a display), and
// what is there stays: each write would replace it with a file.
TEST_F(HeadlessRunTest, RefusesAMetricsPathThatIsNotARegularFile) {
    const std::string target = home_.filePath(QStringLiteral("target")).toStdString();
    std::ofstream(target) << "the user's own\n";
    struct Case {
        const char* name;
        const char* kind;
        std::function<int(const std::string&)> make;
    };
    std::vector<Case> cases = {
        {"fifo", "a FIFO", [](const std::string& path) { return ::mkfifo(path.c_str(), 0644); }},
        {"link", "a symbolic link",
         [&target](const std::string& path) { return ::symlink(target.c_str(), path.c_str()); }},
        {"folder", "a folder", [](const std::string& path) { return ::mkdir(path.c_str(), 0755); }},
    };
    // As root, a device node of its own: the system's /dev/null would be the one replaced.
    if (::geteuid() == 0)
        cases.push_back({"null", "a device",
                         [](const std::string& path) { return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)); }});
    for (const Case& each : cases) {
        const std::string path = home_.filePath(QString::fromLatin1(each.name)).toStdString();
        ASSERT_EQ(each.make(path), 0) << each.name << ": " << std::strerror(errno);
        struct stat made {};
        ASSERT_EQ(::lstat(path.c_str(), &made), 0);
        const std::string refusal = "ostrelo: --metrics " + path + " is " + each.kind +
                                    ", not a regular file: name a file that holds the metrics alone.\n";
        for (const bool headless : {true, false}) {
            QStringList arguments{"--metrics", QString::fromStdString(path)};
            if (headless)
                arguments += QStringList{"--headless", "--no-settings", "--port", ptyName(), "--pps"};
            start(arguments);
            ASSERT_TRUE(program_.waitForFinished(kEndWaitMs)) << each.name << " taken: " << output();
            EXPECT_EQ(program_.exitCode(), 2) << each.name << (headless ? " headless" : " window");
            EXPECT_EQ(program_.readAllStandardError().toStdString().rfind(refusal, 0), 0u)
                << each.name << (headless ? " headless" : " window");
            struct stat after {};
            ASSERT_EQ(::lstat(path.c_str(), &after), 0) << each.name;
            EXPECT_EQ(after.st_mode, made.st_mode) << each.name << " was replaced";
        }
    }
    EXPECT_EQ(fileText(QString::fromStdString(target)), "the user's own\n");
    EXPECT_EQ(refusalForAnotherOpener(), 0) << "the port was left held or exclusive";
}

// A metrics file whose name is as long as a name may be: the staged file beside it
// is named apart, and fits.
TEST_F(HeadlessRunTest, WritesAMetricsFileWithANameAtTheLengthLimit) {
    const QString metrics = home_.filePath(QString(255 - 5, QLatin1Char('m')) + QStringLiteral(".prom"));
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps", "--metrics", metrics});
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(metrics); })) << output();
    ASSERT_TRUE(endWith(SIGTERM));
    EXPECT_EQ(runningSample(metrics), "0") << output();
    EXPECT_EQ(output().find("not written"), std::string::npos) << output();
    EXPECT_EQ(QDir(home_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(".ostrel-"), QStringList{})
        << "a staged file was left behind";
}

// The folder of the metrics file can no longer be written when the run stops: the file
// cannot be replaced, but is rewritten in place rather than left saying it runs.
TEST_F(HeadlessRunTest, AMetricsFileThatCannotBeReplacedAtTheEndStillSaysStopped) {
    const QString folder = home_.filePath(QStringLiteral("metrics"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0777), 0);
    const QString metrics = folder + QStringLiteral("/ostrelo.prom");
    asNobody_ = ::geteuid() == 0;
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps", "--metrics", metrics});
    ASSERT_TRUE(waitFor([&] { return runningSample(metrics) == "1"; })) << output();
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0555), 0);
    ASSERT_TRUE(endWith(SIGTERM));
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_EQ(runningSample(metrics), "0") << fileText(metrics);
    EXPECT_NE(output().find("Z metrics file " + metrics.toStdString() + " not written: Permission denied"),
              std::string::npos)
        << output();
}

// The log's folder removed while the run logs: within a second or two the folder and
// the day's file are there again, written, and the output says so once.
TEST_F(HeadlessRunTest, MakesTheLogAgainWhenItsFolderIsRemoved) {
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps", "--log"});
    ASSERT_TRUE(waitFor([&] { return loggedEdges() >= 1; })) << output();
    ASSERT_TRUE(QDir(logFolder()).removeRecursively());
    EXPECT_TRUE(waitFor([&] { return loggedEdges() >= 2; })) << "nothing logged after the removal: " << output();
    EXPECT_TRUE(waitFor([&] { return output().find(" was removed while open; made again") != std::string::npos; }))
        << output();
    ASSERT_TRUE(endWith(SIGTERM));
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_EQ(countOf(output(), " was removed while open; made again"), 1u) << output();
}

// A FIFO where the day's log file goes: the log stops with one line, at once, and the
// run pulses on and ends on SIGTERM; opened for writing, the FIFO would have held the
// program until someone read it.
TEST_F(HeadlessRunTest, AFifoInPlaceOfTheLogStopsTheLogAndNotTheRun) {
    ASSERT_TRUE(QDir().mkpath(logFolder()));
    const std::time_t now = std::time(nullptr);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&now));
    const std::string fifo = logFolder().toStdString() + "/pulses-" + day + ".csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps", "--log"});
    EXPECT_TRUE(waitFor([&] { return output().find("Z pulse log stopped: ") != std::string::npos; })) << output();
    EXPECT_EQ(countOf(output(), "Z pulse log stopped: " + fifo + " is not a regular file\n"), 1u) << output();
    ASSERT_TRUE(endWith(SIGTERM)) << "held by the FIFO";
    EXPECT_EQ(program_.exitCode(), 0);
    struct stat there {};
    ASSERT_EQ(::lstat(fifo.c_str(), &there), 0);
    EXPECT_TRUE(S_ISFIFO(there.st_mode));
}

// Neither a port nor a sound chosen, by the command line or the settings: nothing to
// send, refused in one sentence, status 2, rather than a run that does nothing for ever.
TEST_F(HeadlessRunTest, RefusesARunWithNothingToSend) {
    const QString settingsPath = home_.filePath(QStringLiteral("config/ostrelo/ostrelo.conf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath).path()));
    std::ofstream(settingsPath.toStdString()) << "[Initial]\nPort=\nTick=0\nClick=0\nLogPulses=1\n";
    for (const QStringList& arguments : {QStringList{"--headless", "--no-settings"}, QStringList{"--headless"},
                                         QStringList{"--headless", "--no-tick"}}) {
        start(arguments);
        ASSERT_TRUE(program_.waitForFinished(kEndWaitMs)) << arguments.join(' ').toStdString() << ": " << output();
        EXPECT_EQ(program_.exitCode(), 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(program_.readAllStandardError().toStdString().rfind(
                      "ostrelo: Nothing to send: name a port with --port, or choose --tick or --beep.\n", 0),
                  0u);
        EXPECT_EQ(output(), "");
    }
}

// The file-size limit (RLIMIT_FSIZE) reached by the pulse log: the write fails with
// EFBIG and stops the log with one line, rather than SIGXFSZ ending the run.
TEST_F(HeadlessRunTest, TheFileSizeLimitStopsTheLogAndNotTheRun) {
    program_.setChildProcessModifier([] {
        const rlimit small{300, 300};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps", "--log"});
    EXPECT_TRUE(waitFor([&] { return output().find("Z pulse log stopped: ") != std::string::npos; })) << output();
    EXPECT_EQ(countOf(output(), "Z pulse log stopped: File too large (EFBIG) writing "), 1u) << output();
    ASSERT_EQ(program_.state(), QProcess::Running) << "ended by the file-size limit";
    ASSERT_TRUE(endWith(SIGTERM));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_NE(output().find("Z stopped (SIGTERM): "), std::string::npos) << output();
}

// A storm of SIGHUPs reopens the log each time but says so at most once a second.
TEST_F(HeadlessRunTest, AStormOfHangupsIsSaidInAFewLines) {
    start({"--headless", "--no-settings", "--port", ptyName(), "--pps", "--log"});
    ASSERT_TRUE(waitFor([&] { return loggedEdges() >= 1; })) << output();
    for (int time = 0; time < 300; ++time) {
        ::kill(static_cast<pid_t>(program_.processId()), SIGHUP);
        if (time % 10 == 0)
            QTest::qWait(5);  // the loop reads between the bursts: not all of them merge into one
    }
    const std::size_t before = loggedEdges();
    ASSERT_TRUE(waitFor([&] { return loggedEdges() >= before + 2; })) << output();
    ASSERT_TRUE(endWith(SIGTERM));
    // Read between the bursts, the signals still add to more than one; the lines stay few.
    const std::vector<std::string> said = linesWith(output(), "Z pulse log reopened");
    EXPECT_GE(said.size(), 1u) << output();
    EXPECT_LE(said.size(), 5u) << output();
}

}  // namespace
}  // namespace ostrel::test
