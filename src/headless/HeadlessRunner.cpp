// The headless run's start, its timer and its end.
#include "headless/HeadlessRunner.h"

#include <cstdio>

#include "headless/ExitStatus.h"
#include "run/PortFailureText.h"
#include "timing/PulseLogLine.h"
#include "run/RunNoticeText.h"
#include "timing/StatusText.h"

namespace ostrel::headless {
namespace {

// The first sentences of the window's messages for the same failures.
const std::string kOpenFailed = "Unable to open com port";
const std::string kSetupFailed = "Unable to configure the serial port";

bool isPortChange(timing::EngineEventKind kind) {
    return kind == timing::EngineEventKind::PortLost || kind == timing::EngineEventKind::PortBack;
}

}  // namespace

HeadlessRunner::HeadlessRunner(const HeadlessServices& services, HeadlessSetup setup, std::string program)
    : services_(services),
      setup_(std::move(setup)),
      program_(std::move(program)),
      devicePath_(services_.run.line.devicePath(setup_.port)),
      engine_(services_.run.engine),
      health_(setup_.compensate) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
}

HeadlessRunner::~HeadlessRunner() {
    if (running_)
        releasePort();
}

int HeadlessRunner::start() {
    os::PortHandle port = os::INVALID_HANDLE_VALUE;
    if (!setup_.port.empty()) {
        const os::PortOpenResult opened = services_.run.line.open(setup_.port);
        if (opened.handle == os::INVALID_HANDLE_VALUE) {
            printError(kOpenFailed + ": " + run::portFailureText(devicePath_, opened.error));
            return kExitPortOpenFailed;
        }
        port = opened.handle;
        if (const int error = services_.run.line.raiseDtr(port); error != 0) {
            services_.run.line.close(port);
            printError(kSetupFailed + ": " + run::portFailureText(devicePath_, error));
            return kExitPortSetupFailed;
        }
    }
    if (setup_.log)
        log_ = services_.run.pulseLogs.create(timing::kPulseLogHeader);
    // From here the engine owns the port until stop().
    engine_.start(setup_.engineOptions(), port, setup_.port);
    running_ = true;
    timer_.start(kPollInterval);
    return 0;
}

void HeadlessRunner::stop(const std::string& why) {
    if (!running_)
        return;
    running_ = false;
    services_.serviceManager.notify("STOPPING=1");
    releasePort();
    timing::EngineEvent event;
    while (engine_.nextEvent(event))
        takeEvent(event);
    if (log_) {
        log_->flush();
        reportLogState();
    }
    const os::UtcSample now = services_.run.clock.now();
    const os::KernelClockState clock = services_.run.kernelClock.read();
    printStatus(now, "stopped (" + why + "): " +
                         summaryLine(health_.snapshot(now), clock, engine_.droppedEvents()));
}

// The engine hands back the port it holds, which after a loss and return is not
// the one it was given; closing it leaves exclusive mode.
void HeadlessRunner::releasePort() {
    timer_.stop();
    if (const os::PortHandle port = engine_.stop(); port != os::INVALID_HANDLE_VALUE)
        services_.run.line.close(port);
}

void HeadlessRunner::reopenLog() {
    if (!log_)
        return;
    log_->reopen();
    logFailureShown_ = false;
    logPath_.clear();
    printStatus(services_.run.clock.now(), "pulse log reopened");
}

void HeadlessRunner::poll() {
    const os::UtcSample now = services_.run.clock.now();
    readClockOncePerSecond(now);
    if (!announced_) {
        const std::optional<os::PriorityGrant> grant = engine_.priorityGrant();
        if (!grant)
            return;  // the lines of the first events follow the start line
        announceStart(*grant, now);
    }
    timing::EngineEvent event;
    while (engine_.nextEvent(event))
        takeEvent(event);
    for (const std::string& change : clockWatch_->changes(*clock_))
        printStatus(now, change);
    reportSoundFailure(now);
    if (const auto steadyNow = std::chrono::steady_clock::now(); steadyNow >= nextSummary_) {
        nextSummary_ = steadyNow + kSummaryInterval;
        const std::string summary = summaryLine(health_.snapshot(now), *clock_, engine_.droppedEvents());
        printStatus(now, summary);
        services_.serviceManager.notify("STATUS=" + summary);
    }
    if (log_) {
        log_->flushIfDue(os::PulseLog::Clock::now());
        reportLogState();
    }
}

// Pulsing has begun once the engine's thread runs: that is when its priority is known.
void HeadlessRunner::announceStart(const os::PriorityGrant& grant, const os::UtcSample& now) {
    announced_ = true;
    clockWatch_.emplace(*clock_);
    nextSummary_ = std::chrono::steady_clock::now() + kSummaryInterval;
    const std::string soundProblem = services_.run.engine.sound.problem();
    soundProblemShown_ = !soundProblem.empty();
    const std::string line = startLine(setup_, devicePath_, grant, *clock_, soundProblem);
    printStatus(now, line);
    services_.serviceManager.notify("READY=1\nSTATUS=" + line);
}

// The kernel is asked at most once a second, as the window does.
void HeadlessRunner::readClockOncePerSecond(const os::UtcSample& now) {
    if (clock_ && now.seconds == clockSecond_)
        return;
    clock_ = services_.run.kernelClock.read();
    clockSecond_ = now.seconds;
}

void HeadlessRunner::takeEvent(const timing::EngineEvent& event) {
    health_.record(event);
    if (log_)
        log_->append(event.target, timing::pulseLogLine(event, setup_.compensate));
    if (isPortChange(event.kind))
        printStatus(event.target, timing::portLines(health_.snapshot(event.target)).front());
}

// A device that fails during the run is said once, when it fails.
void HeadlessRunner::reportSoundFailure(const os::UtcSample& now) {
    if (soundProblemShown_ || !wantsSound(setup_))
        return;
    if (const std::string problem = services_.run.engine.sound.problem(); !problem.empty()) {
        soundProblemShown_ = true;
        printStatus(now, run::noSoundLine(problem));
    }
}

// Names the file once it is open (a new one each UTC day), or says once that the
// log stopped and why; the run goes on without it.
void HeadlessRunner::reportLogState() {
    const os::UtcSample now = services_.run.clock.now();
    if (const std::string path = log_->openFilePath(); !path.empty() && path != logPath_) {
        logPath_ = path;
        printStatus(now, "pulse log: " + logPath_);
    }
    if (log_->failure() && !logFailureShown_) {
        logFailureShown_ = true;
        printStatus(now, run::pulseLogStoppedLine(*log_->failure()));
    }
}

void HeadlessRunner::printStatus(const os::UtcSample& when, const std::string& text) const {
    std::fprintf(stdout, "%s %s\n", statusTime(when).c_str(), text.c_str());
    // A pipe to the journal would otherwise hold the lines back for minutes.
    std::fflush(stdout);
}

void HeadlessRunner::printError(const std::string& text) const {
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), text.c_str());
}

}  // namespace ostrel::headless
