// The headless run's start, its timer and its end.
#include "headless/HeadlessRunner.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <QCoreApplication>

#include "headless/ExitStatus.h"
#include "status/RunNoticeText.h"
#include "status/SoundStatusText.h"
#include "status/StatusText.h"
#include "text/ErrorName.h"

namespace ostrel::headless {
namespace {

// The summary, then how the tick and the beep play while they do.
std::string withSoundLine(std::string summary, const os::SoundReport& sound) {
    if (const std::string line = status::soundLine(sound); !line.empty())
        summary += "; " + line;
    return summary;
}

bool isPortChange(timing::EngineEventKind kind) {
    return kind == timing::EngineEventKind::PortLost || kind == timing::EngineEventKind::PortBack;
}

}  // namespace

HeadlessRunner::HeadlessRunner(const HeadlessServices& services, HeadlessSetup setup, std::string program,
                               run::MetricsPublisher metrics)
    : services_(services),
      setup_(std::move(setup)),
      program_(std::move(program)),
      devicePath_(services_.run.line.devicePath(setup_.chosen.port)),
      run_(services_.run),
      toJournal_(services_.serviceManager.isJournalStream(STDOUT_FILENO)),
      wakeups_(services_.run.clock, services_.engineEvents, [this] { poll(); }) {
    run_.setMetrics(std::move(metrics));
}

// The run releases a port still held without a last line.
HeadlessRunner::~HeadlessRunner() { wakeups_.stop(); }

int HeadlessRunner::start() {
    run_.wakeOnEvents(services_.engineEvents);
    const run::StartOutcome outcome =
        run_.begin({setup_.chosen, setup_.startAt, setup_.count, false},
                   [this](const run::PortRefusal& refusal) { printError(refusal.line()); });
    switch (outcome.stopped) {
        case run::StartOutcome::Stop::None:
            break;
        case run::StartOutcome::Stop::Port:
            return outcome.port->opening.failure == run::PortOpening::Failure::Open ? kExitPortOpenFailed
                                                                                    : kExitPortSetupFailed;
        case run::StartOutcome::Stop::StartTime:
        case run::StartOutcome::Stop::Door:
            printError(outcome.refusal);
            return kExitUsageError;
    }
    // From here the run owns the port until stop().

    // The metrics file's first write, made by start(): a failure is said at once.
    if (const run::MetricsPublisher* metrics = run_.metrics(); metrics && metrics->failure()) {
        printStatus(services_.run.clock.now(), *metrics->failure(), kJournalWarning);
        run_.noticeSaid(run::NoticeTopic::Metrics, *metrics->failure());
    }
    wakeups_.start();
    return 0;
}

void HeadlessRunner::stop(const std::string& why) {
    if (!run_.running())
        return;
    services_.serviceManager.notify("STOPPING=1");
    wakeups_.stop();
    // The stop line tells how the sounds went: the run read them before it stopped their stream.
    run_.stop([this](const timing::EngineEvent& event) { takeEvent(event); },
              [this](const os::PulseLog& log) { reportLogState(log); });
    const run::RunGlance closing = run_.closingGlance();
    sayNewWarnings(closing.notices);  // the log's last write, the metrics file's
    const run::RunSummary& figures = closing.summary;
    const std::optional<run::RunEnd>& end = run_.countedEnd();
    std::string line = stopLine(why, figures.health, figures.minute, figures.clock, figures.droppedEvents,
                                holdsUnsynchronized(), end ? end->shortfall() : std::string());
    if (!figures.wire.empty())
        line += "; on the wire " + figures.wire + (figures.wireTally.empty() ? "" : "; " + figures.wireTally);
    printStatus(closing.now, withSoundLine(line, figures.sound));
    if (unwrittenLines_ > 0)
        printError(std::to_string(unwrittenLines_) + " status lines not written to standard output: " +
                   text::errnoText(unwrittenError_) + " (" + text::errnoName(unwrittenError_) + ")");
}

void HeadlessRunner::reopenLog() {
    if (!run_.log())
        return;
    run_.reopenLog();
    logPath_.clear();
    ++unsaidReopenings_;
    sayReopenings();
}

void HeadlessRunner::sayReopenings() {
    const auto steadyNow = std::chrono::steady_clock::now();
    if (unsaidReopenings_ == 0 || steadyNow < nextReopeningLine_)
        return;
    printStatus(services_.run.clock.now(), unsaidReopenings_ == 1
                                               ? std::string("pulse log reopened")
                                               : "pulse log reopened " + std::to_string(unsaidReopenings_) + " times");
    unsaidReopenings_ = 0;
    nextReopeningLine_ = steadyNow + kReopenLineInterval;
}

void HeadlessRunner::setAsideSignal(const std::string& name) {
    if (signalsSetAside_.insert(name).second)
        printStatus(services_.run.clock.now(), name + " ignored: the run stops on SIGTERM, SIGINT or SIGQUIT",
                    kJournalWarning);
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
    const run::RunGlance glance = run_.refresh([this](const timing::EngineEvent& event) { takeEvent(event); });
    if (glance.done) {
        // The run ends by itself: the port released, the log closed, the stop line out. A
        // good end only when every place of the count got its pulse: a script goes on by it.
        stop(run::kCountReached);
        const std::optional<run::RunEnd>& end = run_.countedEnd();
        QCoreApplication::exit(end && !end->allSent() ? kExitCountNotSent : 0);
        return;
    }
    for (const std::string& change : clockWatch_->changes(clock))
        printStatus(now, change, clock.unsynchronized ? kJournalWarning : kJournalInfo);
    // Only the engine's events and the turn of the second (the last minute moves
    // on, the clock is read again) change the light: it is judged then, not at every poll.
    if (glance.judged)
        if (const std::optional<std::string> change = lightWatch_->change(glance.light))
            printStatus(now, *change, journalPriority(glance.light.colour));
    sayNewWarnings(glance.notices);
    sayReopenings();
    if (const auto steadyNow = std::chrono::steady_clock::now(); steadyNow >= nextSummary_) {
        nextSummary_ = steadyNow + kSummaryInterval;
        const run::RunSummary& figures = glance.summary;
        // An armed run's light says so first ("Armed: first pulse at …").
        const std::string summary =
            withSoundLine(minuteLine(glance.light, figures.health, figures.minute, figures.clock, figures.droppedEvents,
                                     holdsUnsynchronized()),
                          figures.sound);
        printStatus(now, figures.wire.empty() ? summary : summary + "; on the wire " + figures.wire,
                    journalPriority(glance.light.colour));
        services_.serviceManager.notify("STATUS=" + summary);
    }
    if (const os::PulseLog* log = run_.log())
        reportLogState(*log);
}

// A warning of the run's (the sound device, the pulse log, the metrics file) is said once, when new.
void HeadlessRunner::sayNewWarnings(const std::vector<run::RunNotice>& notices) {
    for (const run::RunNotice& notice : notices)
        if (notice.fresh && notice.severity == run::NoticeSeverity::Warning)
            printStatus(services_.run.clock.now(), notice.text, kJournalWarning);
}

// Pulsing has begun once the engine's thread runs: that is when its priority is known.
void HeadlessRunner::announceStart(const os::PriorityGrant& grant, const os::UtcSample& now) {
    announced_ = true;
    const os::KernelClockState& clock = run_.clockState(now);
    clockWatch_.emplace(clock, holdsUnsynchronized());
    lightWatch_.emplace(run_.light(now));
    nextSummary_ = std::chrono::steady_clock::now() + kSummaryInterval;
    const std::string soundProblem = run_.soundProblem();
    if (!soundProblem.empty())
        run_.noticeSaid(run::NoticeTopic::NoSound, status::noSoundLine(soundProblem));  // the start line says it
    const std::string line = startLine(setup_, devicePath_, grant, clock, soundProblem);
    printStatus(now, line, journalPriority(run_.light(now).colour));
    services_.serviceManager.notify("READY=1\nSTATUS=" + line);
    if (const std::optional<os::UtcSample> first = run_.firstPulse(now))
        printStatus(now, "armed: " + status::firstPulseWords(*first, now));
    // Every wire line names the echo's method; why it is not the kernel's is said once.
    if (const std::string& why = run_.echo().fallbackReason; !why.empty())
        printStatus(now, "loopback: " + why, kJournalWarning);
}

// Health and log have the event already; here it is told.
void HeadlessRunner::takeEvent(const timing::EngineEvent& event) {
    // Lost is red; back within the minute, amber.
    if (isPortChange(event.kind))
        printStatus(event.target, status::portLines(run_.health().snapshot()).front(),
                    event.kind == timing::EngineEventKind::PortLost ? kJournalError : kJournalWarning);
}

// The file is named only once it is open: a log that could not make it says why
// instead, as the run's notice. The run goes on without a stopped log.
void HeadlessRunner::reportLogState(const os::PulseLog& log) {
    const os::UtcSample now = services_.run.clock.now();
    if (const int reopened = log.reopenedAfterRemoval(); reopened > logReopenedAfterRemoval_) {
        logReopenedAfterRemoval_ = reopened;
        printStatus(now, "pulse log: " + log.currentFilePath() + " was removed while open; made again",
                    kJournalWarning);
    }
    if (const std::string path = log.openFilePath(); !path.empty() && path != logPath_) {
        logPath_ = path;
        printStatus(now, "pulse log: " + logPath_);
    }
}

void HeadlessRunner::printStatus(const os::UtcSample& when, const std::string& text, int priority) {
    const std::string timed = statusTime(when) + ' ' + text;
    const std::string line = (toJournal_ ? journalLine(priority, timed) : timed) + '\n';
    // One write per line, unbuffered: a pipe to the journal would otherwise hold the
    // lines back for minutes, and a failed write leaves nothing behind to retry.
    for (std::size_t written = 0; written < line.size();) {
        const ssize_t count = ::write(STDOUT_FILENO, line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            ++unwrittenLines_;
            unwrittenError_ = count < 0 ? errno : EIO;
            return;
        }
        written += static_cast<std::size_t>(count);
    }
}

void HeadlessRunner::printError(const std::string& text) const {
    const std::string line = program_ + ": " + text;
    const bool toJournal = services_.serviceManager.isJournalStream(STDERR_FILENO);
    std::fprintf(stderr, "%s\n", toJournal ? journalLine(kJournalError, line).c_str() : line.c_str());
}

}  // namespace ostrel::headless
