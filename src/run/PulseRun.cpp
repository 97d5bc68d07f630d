// The pulse run's start, its intake of events and clock state, and its end.
#include "run/PulseRun.h"

#include <cstdlib>
#include <thread>

#include "run/RunDoor.h"

#include "message/MessageTiming.h"
#include "message/SpeedRefusal.h"
#include "message/TimeSentences.h"

#include "formats/PulseLogLine.h"
#include "pulse/PulseGrid.h"
#include "status/SoundStatusText.h"
#include "status/StatusText.h"
#include "text/DurationText.h"
#include "text/ErrorName.h"

namespace ostrel::run {
namespace {

// The window for an echo, from the port's kind: a UART on the board changes its
// line as the call writes its register; anything else may act a USB frame or more later.
std::chrono::milliseconds echoWindowFor(const os::PortNode& node) {
    const bool board = node.driver.find("8250") != std::string::npos || node.driver == "serial";
    return board ? pulse::kBoardEchoWindow : pulse::kAdapterEchoWindow;
}

// Beyond the delay and the bytes' time on the line: the thread's wake-up and the drain's return.
constexpr std::chrono::milliseconds kLastMessageMargin{50};

// How long a run that ended by itself waits for its last pulse's message.
std::chrono::nanoseconds lastMessageBound(const message::MessagePlan& plan) {
    return plan.delay + message::transmitTime(message::timeMessageBytes(plan.format), plan.baud) + kLastMessageMargin;
}

// Where the engine's first edge goes when armed for `startAt` at `now`: the first
// place of the grid at or after the start (the places are counted on the grid, the
// offset then added), and never one already past.
os::UtcSample firstPlace(const pulse::PulseGrid& grid, const os::UtcSample& startAt, const os::UtcSample& now) {
    const std::int64_t beforeStart = grid.slotAt(startAt.totalNanoseconds() - 1 + grid.offsetNs);
    const std::int64_t slot = std::max(grid.slotAt(now.totalNanoseconds()), beforeStart) + 1;
    return os::UtcSample::fromNanoseconds(grid.targetNs(slot));
}

}  // namespace

PulseRun::PulseRun(const RunServices& services) : services_(services), engine_(services.engine) {
    if (services.writer != nullptr && services.messageClock != nullptr) {
        messages_ = std::make_unique<message::MessageThread>(
            message::MessageServices{*services.messageClock, services.kernelClock, *services.writer},
            &services.engine.priority);
        follower_ = std::make_unique<MessageFollower>(*messages_);
    }
}

PulseRun::~PulseRun() {
    if (engine_.running())
        port_ = engine_.stop();
    if (messages_)
        messages_->stop();
    closeEchoes();
    releasePort();
    releaseLatencyLimit();
}

std::string PulseRun::devicePath(const std::string& portName) const { return services_.line.devicePath(portName); }

std::string PulseRun::drivenDevice() const { return running_ ? drivenDevice_ : std::string(); }

// Comes before start, which takes the handle from port_ and, when there is none, the reason from
// failedOpening_. It overwrites port_, so a port held from before must have been released.
PulseRun::PortOpening PulseRun::openPort(const std::string& portName) {
    failedOpening_.reset();
    const HeldPort held = openForRun(services_.line, portName);
    port_ = held.handle;
    switch (held.outcome.failure) {
        case PortOpening::Failure::None:
            break;
        case PortOpening::Failure::Open:
            failedOpening_ =
                status::PortAbsence{status::PortAbsence::Cause::NotOpened, devicePath(portName), held.outcome.error};
            break;
        // Here port_ holds an open port although the opening failed, since openForRun returns the
        // handle when asserting DTR did not work.
        default:
            failedOpening_ = status::PortAbsence{status::PortAbsence::Cause::NotConfigured, devicePath(portName),
                                                 held.outcome.error};
            break;
    }
    return held.outcome;
}

StartOutcome PulseRun::begin(const StartRequest& request, const PortTeller& tell) {
    StartOutcome outcome;
    if (request.startAt)
        if (std::optional<std::string> refusal = pulse::startTimeRefusal(*request.startAt, services_.clock.now())) {
            outcome.stopped = StartOutcome::Stop::StartTime;
            outcome.refusal = std::move(*refusal);
            return outcome;
        }
    // Judged before the port is touched: a refusal leaves the settings as the user left them.
    if (std::optional<std::string> refusal = admit(request.chosen)) {
        outcome.stopped = StartOutcome::Stop::Door;
        outcome.refusal = std::move(*refusal);
        return outcome;
    }
    settings::PulseSettings chosen = request.chosen;
    if (chosen.port.empty()) {
        outcome.lineOptionsOff = true;
    } else if (const PortOpening opening = openPort(chosen.port); opening.failure != PortOpening::Failure::None) {
        // The name went to the device exactly as typed: no trimming, no case change.
        outcome.port = PortRefusal{opening, devicePath(chosen.port)};
        if (tell)
            tell(*outcome.port);
        releasePort();
        if (!request.goOnWithoutPort) {
            outcome.stopped = StartOutcome::Stop::Port;
            return outcome;
        }
        // A port that opens but takes no DTR keeps the options: it exists, it just cannot drive the line.
        if (opening.failure == PortOpening::Failure::Open) {
            chosen.pps = 0;
            chosen.preTrigger = 0;
            outcome.lineOptionsOff = true;
        }
    }
    // Nothing the door judged has changed since but what a failed opening turned
    // off, and without a port there is nothing to write a time message on.
    if (port_ == os::INVALID_HANDLE_VALUE)
        chosen.timeMessage.sentences = message::Sentences::None;
    // A time of day is its next occurrence from now, after the failure was told.
    std::optional<os::UtcSample> startAt;
    if (request.startAt)
        startAt = pulse::startInstant(*request.startAt, services_.clock.now());
    if (std::optional<std::string> refusal = start(chosen, startAt, request.count)) {
        releasePort();
        outcome.stopped = StartOutcome::Stop::Door;
        outcome.refusal = std::move(*refusal);
    }
    return outcome;
}

std::optional<std::string> PulseRun::admit(const settings::PulseSettings& chosen) {
    const RunAdmission admission = admitRun(chosen);
    if (admission.refusal)
        return admission.refusal;
    // The kernel is asked only when the scale needs its TAI offset.
    if (chosen.schedule.scale == pulse::TimeScale::Utc)
        return std::nullopt;
    std::optional<std::string> problem =
        pulse::timeScaleProblem(chosen.schedule.scale, services_.kernelClock.read().taiOffsetSeconds);
    if (problem && fitFix_)
        problem = fitFix_(*problem);
    return problem;
}

std::optional<std::string> PulseRun::start(const settings::PulseSettings& chosen, std::optional<os::UtcSample> startAt,
                                           std::uint64_t count) {
    if (const std::optional<std::string> refusal = admit(chosen))
        return refusal;
    const RunAdmission admission = admitRun(chosen);
    if (admission.message && !messages_)
        return std::string("This build cannot write a time message: choose no time message.");
    // A port that did not open leaves the run to its sounds, as without a message.
    const bool writesMessage = admission.message && port_ != os::INVALID_HANDLE_VALUE;
    if (writesMessage)
        if (std::optional<std::string> refusal = setMessageSpeed(*admission.message, chosen.port))
            return refusal;
    timing::EngineOptions options = admission.engine;
    options.startAt = startAt;
    options.count = count;
    compensate_ = options.compensate;
    wantsSound_ = options.tick || options.beep;
    schedule_ = options.schedule;
    firstPulse_.reset();
    if (startAt) {
        const std::int64_t taiOffset =
            options.schedule.scale == pulse::TimeScale::Utc ? 0 : services_.kernelClock.read().taiOffsetSeconds;
        firstPulse_ = firstPlace(pulse::PulseGrid::of(options.schedule, taiOffset), *startAt, services_.clock.now());
    }
    portAbsence_.reset();
    if (port_ == os::INVALID_HANDLE_VALUE)
        portAbsence_ = failedOpening_.value_or(status::PortAbsence{});
    failedOpening_.reset();
    drivenDevice_ = port_ == os::INVALID_HANDLE_VALUE ? std::string() : devicePath(chosen.port);
    health_ = status::PulseHealth(options.compensate);
    health_.setShape(options.shape);
    counts_ = status::PulseCounts(options.compensate);
    portName_ = chosen.port;
    startSeconds_.reset();
    widthSet_ = options.shape.width.count() > 0;
    width_ = options.shape.width;
    portLost_ = false;
    scheduleDone_ = false;
    minute_ = status::PulseMinute(options.compensate);
    clock_.reset();
    clockSecond_ = 0;
    if (chosen.logPulses != 0)
        log_ = services_.pulseLogs.create(formats::kPulseLogHeader);
    messagePlan_ = writesMessage ? admission.message : std::nullopt;
    engine_.followEdges(messagePlan_ ? follower_.get() : nullptr);
    if (messagePlan_)
        messages_->start(*messagePlan_, port_, [this](const message::MessageResult& result) {
            messageResults_.push(result);
            if (signal_ != nullptr)
                signal_->raise();
        });
    rest_ = options.shape.rest;
    echo_ = {};
    echoes_.reset();
    heldMessages_.clear();
    loopbackInput_ = port_ != os::INVALID_HANDLE_VALUE ? pulse::echoInputOf(chosen.loopback) : std::nullopt;
    if (loopbackInput_) {
        echo_.on = true;
        echoWindow_ = chosen.echoWindow.count() > 0 ? chosen.echoWindow
                                                    : echoWindowFor(services_.portNodes.describe(drivenDevice_));
        echoes_.emplace(echoWindow_);
        // Attaching changes the line's settings: done before the engine drives it.
        openEchoes(port_);
        // Held for the whole run, not from each spin to its echo: holding and
        // letting go each second would put calls on the pulse's thread before its
        // edge, and the echo's interrupt may come on any core.
        if (services_.latencyLimit != nullptr)
            echo_.latencyHold = services_.latencyLimit->hold();
    }
    count_ = count;
    counted_ = {};
    countedEnd_.reset();
    // A port that was named but not driven still owes the pulses asked of it.
    const bool portNamedNotDriven = portAbsence_ && portAbsence_->cause != status::PortAbsence::Cause::NotNamed;
    owesPulses_ = options.pps || portNamedNotDriven;
    silentReason_ = portAbsence_ ? UnsentReason::NoPort : UnsentReason::PpsOff;
    gridPort_ = port_ == os::INVALID_HANDLE_VALUE ? std::string() : chosen.port;
    judgedSecond_ = 0;
    notices_.clear();
    closingNotices_.clear();
    engine_.start(options, port_, chosen.port);
    running_ = true;
    publishMetrics(std::nullopt);  // a file from the first moment: the collector never finds it missing
    return std::nullopt;
}

std::optional<std::string> PulseRun::setMessageSpeed(const message::MessagePlan& plan, const std::string& portName) {
    const os::SpeedResult speed = services_.writer->setSpeed(port_, plan.baud);
    return message::speedRefusal(devicePath(portName), plan.baud, speed);
}

std::optional<std::string> PulseRun::setOptions(const settings::PulseSettings& chosen) {
    // The message's thread, speed and aim are the run's from its start: a run
    // that writes none (none chosen, or no port held) is judged without one.
    settings::PulseSettings asked = chosen;
    if (running_ && !messagePlan_)
        asked.timeMessage.sentences = message::Sentences::None;
    if (const std::optional<std::string> refusal = admit(asked))
        return refusal;
    const RunAdmission admission = admitRun(asked);
    if (running_ && admission.message != messagePlan_)
        return std::string("The time message is set at Start: stop the run to change it.");
    apply(admission.engine);
    return std::nullopt;
}

void PulseRun::apply(const timing::EngineOptions& options) {
    compensate_ = options.compensate;
    schedule_ = options.schedule;
    wantsSound_ = options.tick || options.beep;
    health_.setCompensated(options.compensate);
    counts_.setCompensated(options.compensate);
    widthSet_ = options.shape.width.count() > 0;
    width_ = options.shape.width;
    health_.setShape(options.shape);
    minute_.setCompensated(options.compensate);
    engine_.setOptions(options);
}

void PulseRun::setLogging(bool logPulses) {
    if (!logPulses) {
        writeHeldMessages(true);
        log_.reset();  // writes out what it holds
    } else if (running_ && !log_)
        log_ = services_.pulseLogs.create(formats::kPulseLogHeader);
}

void PulseRun::stop(const EventSink& onEvent, const LogSink& onLogWritten) {
    closingNotices_.clear();
    if (!running_)
        return;
    running_ = false;
    portAbsence_.reset();
    soundAtStop_ = engine_.soundReport();  // stopping the engine ends the sounds' stream
    drivenDevice_.clear();
    if (engine_.running())
        port_ = engine_.stop();
    // After the pulse thread: nothing follows an edge any more. A run that
    // ended by itself still owes its last pulse's message; one stopped by the user does not.
    if (messages_ && scheduleDone_ && messagePlan_)
        messages_->finish(lastMessageBound(*messagePlan_));
    else if (messages_)
        messages_->stop();
    engine_.followEdges(nullptr);
    takeEvents(onEvent);
    // The places that passed while the port was lost are told as the engine stops.
    if (scheduleDone_)
        countedEnd_ = countedPlaces();
    waitForLastEchoes();
    // The reader before the port: it gives the port back its line discipline.
    closeEchoes();
    releasePort();
    releaseLatencyLimit();
    takeEchoes(true);
    writeHeldMessages(true);
    std::optional<std::string> failure;
    if (log_) {
        log_->flush();
        if (onLogWritten)
            onLogWritten(*log_);
        failure = log_->failure();
        log_.reset();
    }
    publishMetrics(std::nullopt);  // the last figures, marked as stopped
    std::vector<RunNotice> closing;
    if (failure)
        closing.push_back({NoticeTopic::PulseLog, NoticeSeverity::Warning, *failure});
    if (metrics_ && metrics_->failure())
        closing.push_back({NoticeTopic::Metrics, NoticeSeverity::Warning, *metrics_->failure()});
    closingNotices_ = notices_.mark(std::move(closing));
}

RunGlance PulseRun::closingGlance() {
    RunGlance glance;
    glance.now = services_.clock.now();
    glance.notices = closingNotices_;
    glance.summary = {health_.snapshot(),     minute_.summary(glance.now),
                      clockState(glance.now), droppedEvents(),
                      soundAtStop_,           echoWords(),
                      echoAccount()};
    return glance;
}

void PulseRun::publishMetrics(const std::optional<os::UtcSample>& due) {
    if (!metrics_ || !metrics_->enabled())
        return;
    if (!due)
        metrics_->publish(figures(services_.clock.now()));
    else if (metrics_->due())
        metrics_->publish(figures(*due));
}

RunGlance PulseRun::refresh(const EventSink& onEvent) {
    RunGlance glance;
    glance.events = takeEvents(onEvent);
    glance.now = services_.clock.now();
    if (running_ && scheduleDone_) {
        glance.done = countedPlaces();
        return glance;
    }
    flushLogIfDue();
    publishMetrics(glance.now);
    // The status changes with the pulses, and with the clock's state at most once
    // a second: it is judged then, not at every turn of a face's timer.
    if (glance.events || glance.now.seconds != judgedSecond_) {
        judgedSecond_ = glance.now.seconds;
        judged_.light = light(glance.now);
        judged_.grid = statusGrid(glance.now, gridPort_);
        judged_.notices = notices_.mark(currentNotices());
        judged_.summary = {health_.snapshot(),     minute_.summary(glance.now),
                           clockState(glance.now), droppedEvents(),
                           soundReport(),          echoWords(),
                           echoAccount()};
        glance.judged = true;
    } else {
        for (RunNotice& notice : judged_.notices)
            notice.fresh = false;  // said at the refresh that judged them
    }
    glance.light = judged_.light;
    glance.grid = judged_.grid;
    glance.notices = judged_.notices;
    glance.summary = judged_.summary;
    return glance;
}

RunEnd PulseRun::countedPlaces() const { return counted_.end(count_, owesPulses_, silentReason_); }

std::vector<RunNotice> PulseRun::currentNotices() const {
    std::vector<RunNotice> notices;
    if (const std::string problem = soundProblem(); !problem.empty())
        notices.push_back({NoticeTopic::NoSound, NoticeSeverity::Warning, status::noSoundLine(problem)});
    if (log_ && log_->failure())  // it says "pulse log stopped: " itself
        notices.push_back({NoticeTopic::PulseLog, NoticeSeverity::Warning, *log_->failure()});
    if (droppedEvents() > 0)
        notices.push_back({NoticeTopic::DroppedEvents, NoticeSeverity::Note,
                           std::to_string(droppedEvents()) + " events not shown (the window fell behind)"});
    // The sound's line is news only when sounds came late or were lost.
    const os::SoundReport sound = soundReport();
    if (const std::string line = status::soundLine(sound); !line.empty())
        notices.push_back({NoticeTopic::SoundTiming,
                           sound.late > 0 || sound.lost > 0 ? NoticeSeverity::Note : NoticeSeverity::Detail, line});
    if (metrics_ && metrics_->failure())
        notices.push_back({NoticeTopic::Metrics, NoticeSeverity::Warning, *metrics_->failure()});
    return notices;
}

void PulseRun::releaseLatencyLimit() {
    if (services_.latencyLimit != nullptr)
        services_.latencyLimit->release();
}

void PulseRun::releasePort() {
    if (port_ == os::INVALID_HANDLE_VALUE)
        return;
    services_.line.close(port_);
    // Marks the port as released, so that the destructor does not close it a second time after
    // stop.
    port_ = os::INVALID_HANDLE_VALUE;
}

bool PulseRun::takeEvents(const EventSink& onEvent) {
    timing::EngineEvent event;
    bool any = false;
    while (engine_.nextEvent(event)) {
        take(event, onEvent);
        any = true;
    }
    message::MessageResult result;
    while (messageResults_.pop(result)) {
        takeMessage(result);
        any = true;
    }
    if (echoes_)
        takeEchoes(false);
    return any;
}

void PulseRun::takeMessage(const message::MessageResult& result) {
    counts_.recordMessage(result.outcome);
    if (log_)
        logMessage(result.target, formats::pulseLogMessageLine(result));
    if (onMessage_)
        onMessage_(result);
}

void PulseRun::openEchoes(os::PortHandle port) {
    os::EchoOpening opening = services_.lineEchoes.open(port, drivenDevice_, *loopbackInput_);
    echo_.fallbackReason = opening.fallbackReason;
    if (!opening.reader) {
        echo_.problem = std::string("the loopback on ") + pulse::echoInputName(*loopbackInput_) +
                        " cannot be read: " + text::errnoText(opening.error);
        return;
    }
    echo_.problem.reset();
    echo_.input = opening.reader->input();
    echo_.method = opening.reader->method();
    echoWatch_ = std::make_unique<EchoWatch>(std::move(opening.reader), signal_);
}

// The thread joined, then the reader closed; what it had queued is taken first.
// The last pulses' echoes, for as long as their window lasts: a run that stops
// right after its last pulse (a count) has them still on the way.
void PulseRun::waitForLastEchoes() {
    if (!echoWatch_ || !echoes_)
        return;
    const auto deadline = std::chrono::steady_clock::now() + echoWindow_ * 2;
    while (echoes_->holding() && echoWatch_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
        takeEchoes(false);
    }
}

std::string PulseRun::echoAccount() const { return status::echoTally(echo_); }

void PulseRun::closeEchoes() {
    if (!echoWatch_)
        return;
    std::unique_ptr<EchoWatch> watch = std::move(echoWatch_);
    watch->stop();
    EchoItem item;
    while (watch->next(item)) {
        if (item.error == 0 && echoes_)
            echoes_->echoed(item.echo);
    }
    watch.reset();
}

void PulseRun::takeEchoes(bool all) {
    if (echoWatch_) {
        EchoItem item;
        bool failed = false;
        while (echoWatch_->next(item)) {
            if (item.error != 0) {
                failed = true;
                if (!portLost_)
                    echo_.problem = "the loopback's reader stopped: " + text::errnoText(item.error);
            } else if (echoes_) {
                echoes_->echoed(item.echo);
            }
        }
        if (failed)
            closeEchoes();
    }
    if (!echoes_)
        return;
    // On the clock the engine timed its calls by.
    const std::int64_t nowNs = services_.engine.clock.now().totalNanoseconds();
    for (const EchoedEvent& ready : all ? echoes_->takeAll(nowNs) : echoes_->takeReady(nowNs)) {
        if (ready.paired)
            countEcho(ready);
        writeMessagesBefore(ready.event.target.totalNanoseconds());
        logEvent(ready.event, &ready);
    }
    if (all)
        echoes_.reset();
    writeHeldMessages(all);
}

// A message's result comes from its own thread, often while its pulse's row
// still waits for the echo: the row follows the pulse's, so that the log stays in time order.
void PulseRun::logMessage(const os::UtcSample& at, std::string row) {
    heldMessages_.emplace_back(at, std::move(row));
    writeHeldMessages(false);
}

void PulseRun::writeHeldMessages(bool all) {
    while (!heldMessages_.empty()) {
        const auto& [at, row] = heldMessages_.front();
        if (!all && heldMessages_.size() <= kMessageQueueCapacity && echoes_ &&
            echoes_->holdsUpTo(at.totalNanoseconds()))
            return;
        if (log_)
            log_->append(at, row);
        heldMessages_.pop_front();
    }
}

void PulseRun::writeMessagesBefore(std::int64_t beforeNs) {
    while (!heldMessages_.empty() && heldMessages_.front().first.totalNanoseconds() < beforeNs) {
        if (log_)
            log_->append(heldMessages_.front().first, heldMessages_.front().second);
        heldMessages_.pop_front();
    }
}

void PulseRun::countEcho(const EchoedEvent& ready) {
    counts_.recordEcho(ready.event, ready.echoNs);
    if (!ready.echoNs) {
        ++echo_.noEcho;
        ++echo_.noEchoInARow;
        echo_.lastNoEchoSeconds = ready.event.target.seconds;
        return;
    }
    ++echo_.echoed;
    echo_.noEchoInARow = 0;
    echo_.lastEchoNs = ready.echoNs;
    echo_.lastUtcBoundNs.reset();
    if (clock_ && !clock_->unsynchronized)
        echo_.lastUtcBoundNs = clock_->maxErrorUs * 1000 + std::abs(*ready.echoNs);
}

void PulseRun::logEvent(const timing::EngineEvent& event, const EchoedEvent* echoed) {
    if (!log_)
        return;
    formats::PulseLogContext context;
    context.compensated = compensate_;
    context.period = schedule_.period;
    context.setWidth = width_;
    if (echoed != nullptr && echoed->paired) {
        context.paired = true;
        context.echoNs = echoed->echoNs;
        if (event.setWidthNs > 0)
            context.echoWidthNs = echoed->wireWidthNs;
        if (clock_ && !clock_->unsynchronized)
            context.clockErrorBoundNs = clock_->maxErrorUs * 1000;
    }
    log_->append(event.target, formats::pulseLogLine(event, context));
}

std::string PulseRun::echoWords() const { return status::echoWords(echo_); }

void PulseRun::take(const timing::EngineEvent& event, const EventSink& onEvent) {
    health_.record(event);
    counts_.record(event);
    if (event.kind == timing::EngineEventKind::PortLost || event.kind == timing::EngineEventKind::PortBack)
        portLost_ = event.kind == timing::EngineEventKind::PortLost;
    if (event.kind == timing::EngineEventKind::ScheduleDone)
        scheduleDone_ = true;
    if (count_ > 0)
        counted_.record(event);
    minute_.record(event);
    if (event.kind == timing::EngineEventKind::PortLost && echoWatch_) {
        closeEchoes();  // its port is closed: a reader of it reads nothing more
        echo_.problem = "the port was lost: its loopback is read again when it is back";
    } else if (event.kind == timing::EngineEventKind::PortBack && loopbackInput_ && !echoWatch_ &&
               event.port != os::INVALID_HANDLE_VALUE) {
        // Queued right after a pulse: the attach is over long before the next one's spin.
        openEchoes(event.port);
    }
    if (event.kind == timing::EngineEventKind::PortBack && messagePlan_ && messages_ &&
        event.port != os::INVALID_HANDLE_VALUE)
        messages_->usePort(event.port);  // the message's speed set again on the port back
    if (echoes_ && (echoWatch_ || echoes_->holding()))
        echoes_->event(event, rest_, echoWatch_ != nullptr);
    else
        logEvent(event, nullptr);
    if (onEvent)
        onEvent(event);
}

void PulseRun::flushLogIfDue() {
    if (log_)
        log_->flushIfDue(os::PulseLog::Clock::now());
}

void PulseRun::reopenLog() {
    if (!log_)
        return;
    log_->reopen();
    notices_.forget(NoticeTopic::PulseLog);  // a log that stops again is said again
}

formats::RunFigures PulseRun::figures(const os::UtcSample& now) {
    if (running_ && !startSeconds_)
        startSeconds_ = now.seconds;
    formats::RunFigures figures;
    figures.port = portName_;
    figures.running = running_;
    figures.startTimeSeconds = startSeconds_.value_or(now.seconds);
    figures.pulses = &counts_;
    figures.widthSet = widthSet_;
    figures.timeMessage = messagePlan_.has_value();
    figures.period = schedule_.period;
    figures.width = width_;
    figures.clock = clock_;
    figures.portUp = running_ && !portAbsence_ && !portLost_;
    figures.priority = priorityGrant();
    figures.sound = running_ ? engine_.soundReport() : soundAtStop_;
    figures.armed = firstPulse(now).has_value();
    figures.loopback = echo_.on;
    figures.echoMethod = !echo_.method                                        ? "none"
                         : *echo_.method == os::EchoMethod::PpsLineDiscipline ? "kernel"
                                                                              : "wait";
    figures.utcBoundNs = echo_.lastUtcBoundNs;
    return figures;
}

std::optional<os::UtcSample> PulseRun::firstPulse(const os::UtcSample& now) const {
    if (!running_ || !firstPulse_ || now.totalNanoseconds() >= firstPulse_->totalNanoseconds())
        return std::nullopt;
    return firstPulse_;
}

std::string PulseRun::soundProblem() const {
    return running_ && wantsSound_ ? services_.engine.sound.problem() : std::string();
}

std::optional<std::string> PulseRun::portNotDrivenLine() const {
    // A port that was never named gives no line, and through this test statusGrid leaves that
    // absence out as well.
    if (!portAbsence_ || portAbsence_->cause == status::PortAbsence::Cause::NotNamed)
        return std::nullopt;
    return status::noPortLine(*portAbsence_);
}

status::RunInputs PulseRun::inputs(const os::UtcSample& now) {
    status::RunInputs run;
    run.clock = clockState(now);
    run.health = health_.snapshot();
    run.minute = minute_.summary(now);
    run.priority = priorityGrant();
    run.schedule = schedule_;
    if (echo_.on)
        run.echo = echo_;
    run.firstPulse = firstPulse(now);
    run.now = now;
    return run;
}

status::PulseLight PulseRun::light(const os::UtcSample& now) {
    return status::pulseLight(inputs(now), portNotDrivenLine());
}

status::StatusGrid PulseRun::statusGrid(const os::UtcSample& now, const std::string& portName) {
    return status::statusGrid(inputs(now), portName, portNotDrivenLine() ? portAbsence_ : std::nullopt,
                              running_ ? messagePlan_ : std::nullopt);
}

const os::KernelClockState& PulseRun::clockState(const os::UtcSample& now) {
    if (running_ && !startSeconds_)
        startSeconds_ = now.seconds;
    // Calls within one second share a reading, so light and statusGrid asked with the same `now`
    // judge by the same clock state.
    if (!clock_ || now.seconds != clockSecond_) {
        clock_ = services_.kernelClock.read();
        clockSecond_ = now.seconds;
    }
    return *clock_;
}

bool PulseRun::inLeapSecond(const os::UtcSample& now) {
    using Leap = os::KernelClockState::Leap;
    // The kernel is asked again only in a day's last second, and only when the kept reading has a
    // leap other than a deletion. That fresh read is needed because an inserted second repeats
    // 23:59:59 in Unix time, so the reading clockState keeps for that second may date from before
    // it began.
    if (!clock_ || clock_->leap == Leap::None || clock_->leap == Leap::DeleteArmed || !now.isLastSecondOfDay())
        return false;
    clock_ = services_.kernelClock.read();
    return clock_->leap == Leap::InProgress;
}

}  // namespace ostrel::run
