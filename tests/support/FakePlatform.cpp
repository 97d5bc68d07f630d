// The recording platform of the tests.
#include "support/FakePlatform.h"

#include <cerrno>
#include <cstdio>

#include <gtest/gtest.h>
#include <QWidget>
#include "dialog/Dialog.h"
#include "os/linux/serial/SerialPort.h"
#include "os/linux/system/PulseLogFile.h"
#include "text/UtcText.h"

namespace ostrel::test {

// settings_ is built from settingsFolder_ and files_, so both must stay declared before it in the
// class: members are constructed in declaration order, whatever the order written here.
FakePlatform::FakePlatform()
    : settings_(std::make_unique<settings::SettingsStore>(
          settingsFolder_.filePath("ostrelo/ostrelo.conf").toStdString(), files_)) {}

FakePlatform::~FakePlatform() = default;

os::UtcSample FakePlatform::at(int hour, int minute, int second, int millisecond) {
    // An arbitrary day well after the epoch, so nothing depends on day zero.
    constexpr std::int64_t kDay = 20'000;
    // Seconds and nanoseconds go in separately: at(12, 0, 0, 500) is 1728043200 s and 500000000
    // ns.
    return {kDay * 86'400 + hour * 3600 + minute * 60 + second, millisecond * 1'000'000};
}

// Replaces whatever was left of an earlier script rather than adding to it.
void FakePlatform::scriptClock(std::vector<os::UtcSample> samples) { clock_.assign(samples.begin(), samples.end()); }

std::string FakePlatform::settingsFilePath() const { return settings_->filePath(); }

void FakePlatform::reloadSettings() {
    // The new store is complete before the old one is destroyed, so the old one can still give its
    // path here. References taken from settings() before this call dangle afterwards.
    settings_ = std::make_unique<settings::SettingsStore>(settings_->filePath(), files_);
}

os::PortOpenResult FakePlatform::openPort(const std::string& portName) {
    // Traced before the outcome is known, so a refused open appears in the trace just like one
    // that succeeds.
    trace.push_back("open " + portName);
    const auto found = openablePorts.find(portName);
    if (found == openablePorts.end()) {
        const auto refused = refusedPorts.find(portName);
        return {os::INVALID_HANDLE_VALUE, refused != refusedPorts.end() ? refused->second : ENOENT};
    }
    // Busy is judged by handle, not by name: two names given the same handle shut each other out
    // until closePort().
    if (openPorts.contains(found->second))
        return {os::INVALID_HANDLE_VALUE, EBUSY};
    openPorts.insert(found->second);
    return {found->second, 0};
}

std::string FakePlatform::devicePathForPort(const std::string& portName) const {
    return os::linux_serial::devicePathForPort(portName);
}

int FakePlatform::setLines(os::PortHandle port, os::ModemLines lines, bool asserted) {
    // The expectation does not stop the call: the test is marked failed, and the change is still
    // traced and answered.
    EXPECT_TRUE(openPorts.contains(port)) << "a line set on a port that is not open: " << port;
    const char* name = lines == os::ModemLines::Dtr ? "dtr " : lines == os::ModemLines::Rts ? "rts " : "dtr+rts ";
    trace.push_back(name + std::to_string(port) + (asserted ? " high" : " low"));
    // The one error answers every line in both directions, not only DTR being asserted.
    return dtrError;
}

void FakePlatform::closePort(os::PortHandle port) {
    // The erase inside the expectation is what closes the port; it gives 0, and so a failure, for
    // a handle that is not open.
    EXPECT_TRUE(openPorts.erase(port)) << "closed a port that is not open: " << port;
    trace.push_back("close " + std::to_string(port));
}

os::UtcSample FakePlatform::readUtcClock() {
    if (clock_.empty()) {
        ADD_FAILURE() << "the clock was read more often than scripted";
        return at(12, 0, 0, 500);
    }
    const os::UtcSample sample = clock_.front();
    clock_.pop_front();
    return sample;
}

void FakePlatform::setTimer(dialog::Dialog& window, unsigned id, std::chrono::milliseconds interval) {
    if (realTimers)
        window.startWindowTimer(id, interval);
    // Kept whether or not a real timer runs. Setting an id again replaces its interval here but
    // adds another line to the trace.
    timers[id] = interval.count();
    trace.push_back("timer " + std::to_string(id) + " " + std::to_string(interval.count()) + "ms");
}

void FakePlatform::killTimer(dialog::Dialog& window, unsigned id) {
    if (realTimers)
        window.stopWindowTimer(id);
    // Killing a timer that was not set changes nothing here, yet the call is still traced.
    timers.erase(id);
    trace.push_back("kill timer " + std::to_string(id));
}

void FakePlatform::messageBox(QWidget&, const std::string& text) {
    // Returns at once without showing anything, so a test is not held up waiting for an answer.
    messages.push_back(text);
    trace.push_back("message " + text);
}

namespace {

// A log that stopped before its first line, as one on a full disk does.
class StoppedPulseLog : public os::PulseLog {
public:
    explicit StoppedPulseLog(std::string failure) : failure_(std::move(failure)) {}
    void append(const os::UtcSample&, std::string_view) override {}
    void flushIfDue(Clock::time_point) override {}
    void flush() override {}
    void reopen() override {}
    const std::optional<std::string>& failure() const override { return failure_; }
    std::string currentFilePath() const override { return "/nowhere/pulses.csv"; }
    std::string openFilePath() const override { return {}; }

private:
    // Held as an optional because failure() hands out a reference to one; it has a value from
    // construction on.
    std::optional<std::string> failure_;
};

}  // namespace

std::unique_ptr<os::PulseLog> FakePlatform::createPulseLog(const std::string& headerLine) {
    // Looked at for each log made, so setting or clearing the failure affects later logs and not
    // one that already exists.
    if (pulseLogFailure)
        return std::make_unique<StoppedPulseLog>(*pulseLogFailure);
    return std::make_unique<os::linux_log::PulseLogFile>(pulseLogFolder(), headerLine);
}

// Inside the temporary folder, so the logs are removed along with it when the platform is
// destroyed.
std::string FakePlatform::pulseLogFolder() const { return settingsFolder_.filePath("state").toStdString(); }

std::string FakePlatform::LogFolder::dayFilePath(const os::UtcSample& day) const {
    return fake.pulseLogFolder() + "/pulses-" + text::utcDateText(day) + ".csv";
}

ui::WindowServices FakePlatform::windowServices() {
    // Takes the store that is current now: after reloadSettings(), a new bundle is needed to reach
    // the new one.
    return {runServices(), *settings_, ports, messageBoxes_, timers_, files_};
}

run::RunServices FakePlatform::runServices() {
    // The window side, the engine and the message thread each get a clock of their own, so neither
    // thread uses up samples meant for readUtcClock(). The kernel clock is the same object that
    // engineServices() passes on, so its `reads` counts both users.
    return {windowLine_, windowClock_,     kernelClock,    logFolder_,    lineEchoes,
            portNodes,   engineServices(), &messageWriter, &messageClock, &latencyLimit};
}

// The window opens, asserts and closes in separate steps; this one is the engine's.
os::PortOpenResult FakePlatform::WindowLine::openAndAssert(const std::string& portName) {
    ADD_FAILURE() << "the window side opened " << portName << " as the engine does";
    return {os::INVALID_HANDLE_VALUE, ENOENT};
}

// The window's clock is only read.
void FakePlatform::WindowClock::sleepUntil(os::UtcSample) { ADD_FAILURE() << "the window side slept on its clock"; }

timing::EngineServices FakePlatform::engineServices() {
    // Chosen at the time of this call. engineLine and engineSound keep the clock they were built
    // with, so their trace entries say 12:00:00.500 even when the engine runs on another clock.
    os::UtcClock& clock = runningEngineClock ? *runningEngineClock : static_cast<os::UtcClock&>(engineClock);
    return {clock, engineLine, engineSound, enginePriority, kernelClock};
}

bool FakePlatform::launchHelp(const std::string& helpFile, unsigned topic) {
    char hexTopic[16];
    // Topic 131174 becomes "0x20066". A 32-bit topic needs at most 11 characters with its
    // terminator, so 16 are enough.
    std::snprintf(hexTopic, sizeof hexTopic, "0x%X", topic);
    trace.push_back("help " + helpFile + " " + hexTopic);
    return helpViewerStarts;
}

}  // namespace ostrel::test
