// The headless run's start, its timer and its end.
#include "headless/HeadlessRunner.h"

#include <cstdio>

#include <QCoreApplication>

#include "headless/ExitStatus.h"
#include "run/PortFailureText.h"
#include "run/RunNoticeText.h"
#include "timing/SoundStatusText.h"
#include "timing/StartTime.h"
#include "timing/StatusText.h"

namespace ostrel::headless {
namespace {

// The first sentences of the window's messages for the same failures.
const std::string kOpenFailed = "Unable to open com port";
const std::string kSetupFailed = "Unable to configure the serial port";

// The summary, then how the tick and the beep play while they do.
std::string withSoundLine(std::string summary, const os::SoundReport& sound) {
    if (const std::string line = timing::soundLine(sound); !line.empty())
        summary += "; " + line;
    return summary;
}

bool isPortChange(timing::EngineEventKind kind) {
    return kind == timing::EngineEventKind::PortLost || kind == timing::EngineEventKind::PortBack;
}

}  // namespace

HeadlessRunner::HeadlessRunner(const HeadlessServices& services, HeadlessSetup setup, std::string program)
    : services_(services),
      setup_(std::move(setup)),
      program_(std::move(program)),
      devicePath_(services_.run.line.devicePath(setup_.chosen.port)),
      run_(services_.run) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
}

// The run releases a port still held without a last line.
HeadlessRunner::~HeadlessRunner() { timer_.stop(); }

int HeadlessRunner::start() {
    if (!setup_.chosen.port.empty()) {
        using Failure = run::PulseRun::PortOpening::Failure;
        const run::PulseRun::PortOpening opening = run_.openPort(setup_.chosen.port);
        if (opening.failure == Failure::Open) {
            printError(kOpenFailed + ": " + run::portFailureText(devicePath_, opening.error));
            return kExitPortOpenFailed;
        }
        if (opening.failure == Failure::AssertDtr) {
            run_.releasePort();
            printError(kSetupFailed + ": " + run::portFailureText(devicePath_, opening.error));
            return kExitPortSetupFailed;
        }
    }
    // From here the run owns the port until stop().
    if (setup_.startAt)
        startAt_ = timing::startInstant(*setup_.startAt, services_.run.clock.now());
    if (const std::optional<std::string> refusal = run_.start(setup_.chosen, startAt_, setup_.count)) {
        run_.releasePort();
        printError(*refusal);
        return kExitUsageError;
    }
    timer_.start(kPollInterval);
    return 0;
}

void HeadlessRunner::stop(const std::string& why) {
    if (!run_.running())
        return;
    services_.serviceManager.notify("STOPPING=1");
    timer_.stop();
    // Read while the sounds still play: stopping ends their stream, and the stop
    // line tells how they went.
    const os::SoundReport sound = run_.soundReport();
    run_.stop([this](const timing::EngineEvent& event) { takeEvent(event); },
              [this](const os::PulseLog& log) { reportLogState(log); });
    const os::UtcSample now = services_.run.clock.now();
    const os::KernelClockState clock = services_.run.kernelClock.read();
    printStatus(now, "stopped (" + why + "): " +
                         withSoundLine(summaryLine(run_.health().snapshot(now), clock, run_.droppedEvents()), sound));
}

void HeadlessRunner::reopenLog() {
    if (!run_.log())
        return;
    run_.reopenLog();
    logFailureShown_ = false;
    logPath_.clear();
    printStatus(services_.run.clock.now(), "pulse log reopened");
}

void HeadlessRunner::poll() {
    const os::UtcSample now = services_.run.clock.now();
    const os::KernelClockState& clock = run_.clockState(now);
    if (!announced_) {
        const std::optional<os::PriorityGrant> grant = run_.priorityGrant();
        if (!grant)
            return;  // the lines of the first events follow the start line
        announceStart(*grant, now);
    }
    const bool tookEvents = run_.takeEvents([this](const timing::EngineEvent& event) { takeEvent(event); });
    if (countDone_) {
        // The run ends by itself, as a good end: the port released, the log closed, the stop line out.
        stop("count reached");
        QCoreApplication::exit(0);
        return;
    }
    if (startAt_ && now.totalNanoseconds() >= startAt_->totalNanoseconds())
        startAt_.reset();
    for (const std::string& change : clockWatch_->changes(clock))
        printStatus(now, change);
    // Only the engine's events and the turn of the second (the last minute moves
    // on, the clock is read again) change the light: it is judged then, not at every poll.
    if (tookEvents || now.seconds != lightSecond_) {
        lightSecond_ = now.seconds;
        if (const std::optional<std::string> change = lightWatch_->change(run_.light(now)))
            printStatus(now, *change);
    }
    reportSoundFailure(now);
    if (const auto steadyNow = std::chrono::steady_clock::now(); steadyNow >= nextSummary_) {
        nextSummary_ = steadyNow + kSummaryInterval;
        const std::string summary =
            (startAt_ ? timing::armedWords(*startAt_, now) : timing::lightSummary(run_.light(now))) + "; " +
            withSoundLine(summaryLine(run_.health().snapshot(now), clock, run_.droppedEvents()), run_.soundReport());
        printStatus(now, summary);
        services_.serviceManager.notify("STATUS=" + summary);
    }
    run_.flushLogIfDue();
    if (const os::PulseLog* log = run_.log())
        reportLogState(*log);
}

// Pulsing has begun once the engine's thread runs: that is when its priority is known.
void HeadlessRunner::announceStart(const os::PriorityGrant& grant, const os::UtcSample& now) {
    announced_ = true;
    const os::KernelClockState& clock = run_.clockState(now);
    clockWatch_.emplace(clock);
    lightWatch_.emplace(run_.light(now));
    nextSummary_ = std::chrono::steady_clock::now() + kSummaryInterval;
    const std::string soundProblem = run_.soundProblem();
    soundProblemShown_ = !soundProblem.empty();
    const std::string line = startLine(setup_, devicePath_, grant, clock, soundProblem);
    printStatus(now, line);
    services_.serviceManager.notify("READY=1\nSTATUS=" + line);
    if (startAt_)
        printStatus(now, timing::armedWords(*startAt_, now));
}

// Health and log have the event already; here it is told.
void HeadlessRunner::takeEvent(const timing::EngineEvent& event) {
    if (event.kind == timing::EngineEventKind::ScheduleDone)
        countDone_ = true;
    if (isPortChange(event.kind))
        printStatus(event.target, timing::portLines(run_.health().snapshot(event.target)).front());
}

void HeadlessRunner::reportSoundFailure(const os::UtcSample& now) {
    if (soundProblemShown_)
        return;
    if (const std::string problem = run_.soundProblem(); !problem.empty()) {
        soundProblemShown_ = true;
        printStatus(now, run::noSoundLine(problem));
    }
}

// The file is named only once it is open: a log that could not make it says why instead.
// The run goes on without a stopped log.
void HeadlessRunner::reportLogState(const os::PulseLog& log) {
    const os::UtcSample now = services_.run.clock.now();
    if (const std::string path = log.openFilePath(); !path.empty() && path != logPath_) {
        logPath_ = path;
        printStatus(now, "pulse log: " + logPath_);
    }
    if (log.failure() && !logFailureShown_) {
        logFailureShown_ = true;
        printStatus(now, *log.failure());  // it says "pulse log stopped: " itself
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
