// The pulse run's start, its intake of events and clock state, and its end.
#include "run/PulseRun.h"

#include "run/RunDoor.h"

#include "message/SpeedRefusal.h"

#include "status/PulseLogLine.h"
#include "status/StatusText.h"
#include "status/StatusWords.h"
#include "timing/PulseGrid.h"

namespace ostrel::run {
namespace {

// Where the engine's first edge goes when armed for `startAt` at `now`: the first
// place of the grid at or after the start (the places are counted on the grid, the
// offset then added), and never one already past.
os::UtcSample firstPlace(const timing::PulseGrid& grid, const os::UtcSample& startAt, const os::UtcSample& now) {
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
    releasePort();
}

std::string PulseRun::devicePath(const std::string& portName) const { return services_.line.devicePath(portName); }

std::string PulseRun::drivenDevice() const { return running_ ? drivenDevice_ : std::string(); }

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
        default:
            failedOpening_ = status::PortAbsence{status::PortAbsence::Cause::NotConfigured, devicePath(portName),
                                                 held.outcome.error};
            break;
    }
    return held.outcome;
}

std::optional<std::string> PulseRun::admit(const settings::PulseSettings& chosen) {
    const RunAdmission admission = admitRun(chosen);
    if (admission.refusal)
        return admission.refusal;
    // The kernel is asked only when the scale needs its TAI offset.
    if (chosen.schedule.scale == timing::TimeScale::Utc)
        return std::nullopt;
    std::optional<std::string> problem =
        timing::timeScaleProblem(chosen.schedule.scale, services_.kernelClock.read().taiOffsetSeconds);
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
            options.schedule.scale == timing::TimeScale::Utc ? 0 : services_.kernelClock.read().taiOffsetSeconds;
        firstPulse_ = firstPlace(timing::PulseGrid::of(options.schedule, taiOffset), *startAt, services_.clock.now());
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
    minute_ = status::PulseMinute(options.compensate);
    clock_.reset();
    clockSecond_ = 0;
    if (chosen.logPulses != 0)
        log_ = services_.pulseLogs.create(status::kPulseLogHeader);
    messagePlan_ = writesMessage ? admission.message : std::nullopt;
    engine_.followEdges(messagePlan_ ? follower_.get() : nullptr);
    if (messagePlan_)
        messages_->start(*messagePlan_, port_, [this](const message::MessageResult& result) {
            messageResults_.push(result);
            if (signal_ != nullptr)
                signal_->raise();
        });
    engine_.start(options, port_, chosen.port);
    running_ = true;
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
    if (!logPulses)
        log_.reset();  // writes out what it holds
    else if (running_ && !log_)
        log_ = services_.pulseLogs.create(status::kPulseLogHeader);
}

std::optional<std::string> PulseRun::stop(const EventSink& onEvent, const LogSink& onLogWritten) {
    if (!running_)
        return std::nullopt;
    running_ = false;
    portAbsence_.reset();
    soundAtStop_ = engine_.soundReport();  // stopping the engine ends the sounds' stream
    drivenDevice_.clear();
    if (engine_.running())
        port_ = engine_.stop();
    // After the pulse thread: nothing follows an edge any more.
    if (messages_)
        messages_->stop();
    engine_.followEdges(nullptr);
    releasePort();
    takeEvents(onEvent);
    std::optional<std::string> failure;
    if (log_) {
        log_->flush();
        if (onLogWritten)
            onLogWritten(*log_);
        failure = log_->failure();
        log_.reset();
    }
    return failure;
}

void PulseRun::releasePort() {
    if (port_ == os::INVALID_HANDLE_VALUE)
        return;
    services_.line.close(port_);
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
    return any;
}

void PulseRun::takeMessage(const message::MessageResult& result) {
    counts_.recordMessage(result.outcome);
    if (log_)
        log_->append(result.target, status::pulseLogMessageLine(result));
    if (onMessage_)
        onMessage_(result);
}

void PulseRun::take(const timing::EngineEvent& event, const EventSink& onEvent) {
    health_.record(event);
    counts_.record(event);
    if (event.kind == timing::EngineEventKind::PortLost || event.kind == timing::EngineEventKind::PortBack)
        portLost_ = event.kind == timing::EngineEventKind::PortLost;
    minute_.record(event);
    if (log_)
        log_->append(event.target, status::pulseLogLine(event, {compensate_, schedule_.period, width_}));
    if (onEvent)
        onEvent(event);
}

void PulseRun::flushLogIfDue() {
    if (log_)
        log_->flushIfDue(os::PulseLog::Clock::now());
}

void PulseRun::reopenLog() {
    if (log_)
        log_->reopen();
}

status::RunFigures PulseRun::figures(const os::UtcSample& now) {
    if (running_ && !startSeconds_)
        startSeconds_ = now.seconds;
    status::RunFigures figures;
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
    if (!portAbsence_ || portAbsence_->cause == status::PortAbsence::Cause::NotNamed)
        return std::nullopt;
    return status::noPortLine(*portAbsence_);
}

status::PulseLight PulseRun::light(const os::UtcSample& now) {
    const os::KernelClockState& clock = clockState(now);
    status::PulseLight light =
        status::pulseLight(health_.snapshot(), minute_.summary(now), clock, priorityGrant(), portNotDrivenLine());
    // A run held back is not pulsing as asked, by the user's own choice: said first, amber.
    if (const std::optional<std::string> reason = timing::holdReason(schedule_, clock);
        reason && light.colour != status::LightColour::Red) {
        light.colour = status::LightColour::Amber;
        light.word = "Holding";
        // No pulse follows the clock while held: the warning that pulses do is not true.
        std::erase(light.reasons, std::string(status::kClockUnsynchronized));
        light.reasons.insert(light.reasons.begin(), *reason + ": no pulse leaves until the clock is trusted");
    }
    if (const std::optional<os::UtcSample> first = firstPulse(now))
        light = status::armedLight(light, status::firstPulseWords(*first, now));
    return light;
}

status::StatusGrid PulseRun::statusGrid(const os::UtcSample& now, const std::string& portName) {
    const os::KernelClockState& clock = clockState(now);
    status::StatusGrid grid = status::statusGrid(health_.snapshot(), minute_.summary(now), clock, priorityGrant(),
                                                 portName, portNotDrivenLine() ? portAbsence_ : std::nullopt);
    // The Pulses row says the schedule when it is not one pulse each UTC second, and a hold.
    status::StatusRow& pulses = grid.rows[0];
    if (const std::string words = timing::scheduleWords(schedule_); !words.empty()) {
        pulses.value = words + "; " + pulses.value;
        pulses.toolTip = "Schedule: " + words + "\n" + pulses.toolTip;
    }
    if (const std::optional<std::string> reason = timing::holdReason(schedule_, clock)) {
        pulses.value = "holding: " + *reason + "; " + pulses.value;
        if (clock.unsynchronized)
            grid.rows[1].toolTip = status::joinedText(status::clockLines(clock, true).inOrder(), "\n");
    }
    if (const std::optional<os::UtcSample> first = firstPulse(now))
        pulses.value = "armed: " + status::firstPulseWords(*first, now) + "; " + pulses.value;
    if (running_ && messagePlan_)
        status::addTimeMessage(grid, *messagePlan_);
    return grid;
}

const os::KernelClockState& PulseRun::clockState(const os::UtcSample& now) {
    if (running_ && !startSeconds_)
        startSeconds_ = now.seconds;
    if (!clock_ || now.seconds != clockSecond_) {
        clock_ = services_.kernelClock.read();
        clockSecond_ = now.seconds;
    }
    return *clock_;
}

bool PulseRun::inLeapSecond(const os::UtcSample& now) {
    using Leap = os::KernelClockState::Leap;
    if (!clock_ || clock_->leap == Leap::None || clock_->leap == Leap::DeleteArmed || !now.isLastSecondOfDay())
        return false;
    clock_ = services_.kernelClock.read();
    return clock_->leap == Leap::InProgress;
}

}  // namespace ostrel::run
