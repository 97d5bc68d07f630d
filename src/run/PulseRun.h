// One pulse run from Start to Stop, the same for the window and the headless
// mode: the port opened and put at its rest level, the engine started and
// stopped, its events taken into the health figures and the pulse log, the
// kernel's clock state read once a second, and the port released on every way out.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/MetricsText.h"
#include "message/MessageLoop.h"
#include "message/MessageThread.h"
#include "os/EventSignal.h"
#include "os/KernelClockState.h"
#include "os/PortHandle.h"
#include "os/PulseLog.h"
#include "os/RealtimePriority.h"
#include "os/UtcSample.h"
#include "run/EchoWatch.h"
#include "run/MetricsPublisher.h"
#include "run/PortOpening.h"
#include "run/RunEchoes.h"
#include "run/RunGlance.h"
#include "run/RunServices.h"
#include "run/RunStart.h"
#include "settings/PulseSettings.h"
#include "status/PulseCounts.h"
#include "status/PulseHealth.h"
#include "status/PulseLight.h"
#include "status/PulseMinute.h"
#include "status/RunNoticeText.h"
#include "status/StatusGrid.h"
#include "status/WireWords.h"
#include "timing/EngineEvent.h"
#include "timing/EngineOptions.h"
#include "timing/EventQueue.h"
#include "timing/PulseEngine.h"

namespace ostrel::run {

class PulseRun {
public:
    // Called with each event after the health figures and the log have it.
    using EventSink = std::function<void(const timing::EngineEvent& event)>;
    // Called with each time message's result after the counts and the log have it.
    using MessageSink = std::function<void(const message::MessageResult& result)>;
    // Called with the pulse log once its last lines are written, before it closes.
    using LogSink = std::function<void(const os::PulseLog& log)>;

    // How opening the port at Start went.
    using PortOpening = run::PortOpening;

    explicit PulseRun(const RunServices& services);
    // Stops a run still going and releases its port.
    ~PulseRun();
    PulseRun(const PulseRun&) = delete;
    PulseRun& operator=(const PulseRun&) = delete;

    // The device that `portName` names, for telling the user which one failed.
    std::string devicePath(const std::string& portName) const;

    // Opens `portName` exclusively, exactly as typed, and asserts DTR, its rest
    // level. A port that opens but cannot assert DTR stays held, so that the
    // failure can be told while no one else can take it; releasePort() lets it go.
    PortOpening openPort(const std::string& portName);
    // Closes a port held before start(), leaving exclusive mode.
    void releasePort();
    // The port held, or INVALID_HANDLE_VALUE.
    os::PortHandle port() const { return port_; }

    // Start as a face asks for it, all in one: an armed start that is past is
    // refused; then the door (admit()); then the port that `request.chosen`
    // names is opened (openPort()), and a failure is told to `tell` while the
    // port is held, then the port released. The run then ends there, or goes on
    // without the port (`request.goOnWithoutPort`): after a failed open without
    // 1 PPS and Pre-trig, and without a port held without its time message. The
    // start instant is found after `tell` returned, and the run is started
    // (start()); its refusal releases the port.
    StartOutcome begin(const StartRequest& request, const PortTeller& tell = {});

    // The run's one door (admitRun): `chosen` is the saved settings with the
    // face's choices over them. A refusal is returned, as one sentence, and
    // nothing starts. Otherwise starts the engine on the port held (none: tick
    // and beep only), which it owns from here until stop() and reopens by
    // `chosen.port` when it is lost; a pulse log is opened when
    // `chosen.logPulses`. Without a port held, the run keeps why: the last
    // openPort() failed, or none was named. TAI and GPS time are refused while
    // the kernel's TAI offset is not set. `startAt` and `count` arm the run
    // (timing/EngineOptions.h).
    std::optional<std::string> start(const settings::PulseSettings& chosen,
                                     std::optional<os::UtcSample> startAt = std::nullopt, std::uint64_t count = 0);
    // The door's refusal and the kernel's, as start() would give them, without starting.
    std::optional<std::string> admit(const settings::PulseSettings& chosen);
    // Fits the command a refusal of the kernel's advises to this machine and its
    // user (no sudo for root, or where it is missing), as the setup check's fix
    // lines are; unset, the refusal is left as it is.
    using FixFitter = std::function<std::string(const std::string& refusal)>;
    void setFixFitter(FixFitter fit) { fitFix_ = std::move(fit); }
    // The same door for a running engine's options: a refusal leaves the run as
    // it was. The health figures follow `compensate`.
    std::optional<std::string> setOptions(const settings::PulseSettings& chosen);
    // Opens or closes (writing out) the pulse log while running.
    void setLogging(bool logPulses);

    // Stops the engine, closes the port it hands back (leaving exclusive mode;
    // after a loss and return it is not the one it was given), takes in the last
    // events, writes the log out, shows it to `onLogWritten` and closes it.
    // After the run's count is reached, the last pulse's time message is
    // waited for first (its delay and its bytes' time at most). Nothing when not running.
    // The log's failure line, when it stopped, is among closingNotices().
    void stop(const EventSink& onEvent = {}, const LogSink& onLogWritten = {});
    // Between start() and stop().
    bool running() const { return running_; }
    // How the last run ended by its count, as stop() found it: every place of the
    // count, and how many got their pulse sent. None when it did not end by its count.
    const std::optional<RunEnd>& countedEnd() const { return countedEnd_; }

    // Where each run writes its metrics file: at start(), when due at each
    // refresh(), and at stop(); a failure is a notice. Without one, nowhere.
    void setMetrics(MetricsPublisher metrics) { metrics_.emplace(std::move(metrics)); }
    const MetricsPublisher* metrics() const { return metrics_ ? &*metrics_ : nullptr; }
    // What the face shows, once per turn of its timer or wake-up: the events
    // taken in (each shown to `onEvent`), the log written out when due, the
    // metrics file when due, and the run judged as of the glance's `now`.
    RunGlance refresh(const EventSink& onEvent = {});
    // The notices as stop() left them: the log's failure at its last write and
    // the metrics file's at its last, each fresh when no refresh showed it.
    const std::vector<RunNotice>& closingNotices() const { return closingNotices_; }
    // The run as its last stop() left it, for the face's last words, as of the
    // glance's `now`: the summary (the sounds' account as their stream ended,
    // the clock's state of that second) and the closing notices. No light, no grid.
    RunGlance closingGlance();
    // A notice the face has said in words of its own (the headless start line
    // names the sound's problem): not new at the next refresh.
    void noticeSaid(NoticeTopic topic, std::string text) { notices_.said(topic, std::move(text)); }
    // While a run armed by start()'s `startAt` waits for its first pulse: when the
    // first pulse leaves, the edge's first place on the grid at or after the start.
    // Nothing once it has left, when not armed, or not running.
    std::optional<os::UtcSample> firstPulse(const os::UtcSample& now) const;
    // The device this run drives (or, while it is lost, reopens); "" when not
    // running or driving no port.
    std::string drivenDevice() const;

    // Raises `signal` whenever the engine has queued an event or made its
    // priority known, so that the caller may sleep until then; before start().
    void wakeOnEvents(os::EventSignal& signal) {
        engine_.wakeOnEvents(&signal);
        signal_ = &signal;
    }
    // Takes in the engine's queued events and the time messages' results.
    // @return whether there were any.
    bool takeEvents(const EventSink& onEvent = {});
    void onMessages(MessageSink sink) { onMessage_ = std::move(sink); }
    // The time message this run (or the last) writes after each whole
    // second's pulse, or none: none chosen, or no port held at Start.
    const std::optional<message::MessagePlan>& messagePlan() const { return messagePlan_; }
    // Writes out the log's lines once a second.
    void flushLogIfDue();
    // Closes the log so that its next write opens the file again by name, as
    // after a rotation, and gives a stopped log another try.
    void reopenLog();

    // The kernel's clock state, read at most once per UTC second of `now`.
    const os::KernelClockState& clockState(const os::UtcSample& now);
    // Whether `now` falls in an inserted leap second (the second reading of
    // 23:59:59). The kernel is asked afresh only within 23:59:59 of a day whose
    // leap second it has announced.
    bool inLeapSecond(const os::UtcSample& now);

    const status::PulseHealth& health() const { return health_; }
    // The pulses of this run (or the last) counted by kind and result, for monitoring.
    const status::PulseCounts& counts() const { return counts_; }
    // The run's figures for the metrics file (all but the version) as of `now`:
    // while running, or as it stopped. The run's start time is the first `now`
    // it was asked with, here or in clockState(), after start().
    formats::RunFigures figures(const os::UtcSample& now);
    // The last minute of events, for the chart and the state light.
    const status::PulseMinute& minute() const { return minute_; }
    std::optional<os::PriorityGrant> priorityGrant() const { return engine_.priorityGrant(); }
    std::uint64_t droppedEvents() const { return engine_.droppedEvents(); }
    os::SoundReport soundReport() const { return engine_.soundReport(); }
    // The pulse log while one is open; null otherwise.
    const os::PulseLog* log() const { return log_.get(); }

    // Why this run drives no port; empty while it drives one, or is not running.
    const std::optional<status::PortAbsence>& portAbsence() const { return portAbsence_; }
    // Why the sounds cannot play (the sound output's words), while the run has
    // Tick or Beep on; "" otherwise. Any time: a device may fail during the run.
    std::string soundProblem() const;
    // Why the port the user named drives nothing this run ("Port not opened:
    // /dev/ttyUSB0: …; tick and beep only"); none while it drives one, when no
    // port was named, or when not running.
    std::optional<std::string> portNotDrivenLine() const;

    // The loopback's account: whether one is read, by which method, what the
    // last pulses' echoes were, and why none is read when it cannot be.
    using EchoState = status::EchoAccount;
    const EchoState& echo() const { return echo_; }
    // "+3.2 µs, echo on DCD by the kernel", or why there is none; "" without a loopback.
    std::string echoWords() const;
    // "3 of 3 pulses seen on the wire"; "" without a loopback or before a pulse is paired.
    std::string echoAccount() const;

    // The run as the light and the grid judge it as of `now` (status::RunInputs).
    status::RunInputs inputs(const os::UtcSample& now);
    // The state light as of `now`: the health, the last minute, the clock, the
    // priority, a port named but not driven, the hold, the loopback and an armed
    // start, judged as status::pulseLight does.
    status::PulseLight light(const os::UtcSample& now);
    // The status grid as of `now`, for the port the run drives (`portName`, or
    // empty for none).
    status::StatusGrid statusGrid(const os::UtcSample& now, const std::string& portName);

private:
    // Hands each edge sent to the message thread, on the pulse thread.
    class MessageFollower final : public timing::EdgeFollower {
    public:
        explicit MessageFollower(message::MessageThread& thread) : thread_(thread) {}
        void edgeSent(std::int64_t targetNs) override { thread_.follow(targetNs); }
        void portLost() override { thread_.usePort(os::INVALID_HANDLE_VALUE); }

    private:
        message::MessageThread& thread_;
    };
    static constexpr std::size_t kMessageQueueCapacity = 256;

    // Sets the port held to the message's speed; the refusal's sentence when it did not take it.
    std::optional<std::string> setMessageSpeed(const message::MessagePlan& plan, const std::string& portName);
    void takeMessage(const message::MessageResult& result);
    void apply(const timing::EngineOptions& options);
    void take(const timing::EngineEvent& event, const EventSink& onEvent);
    // Starts reading the loopback on `port`: the one held before the engine drives
    // it, or the one it opened again after a loss.
    void openEchoes(os::PortHandle port);
    void closeEchoes();
    // Lets the cores sleep deep again: the run reads no loopback any more.
    void releaseLatencyLimit();
    // Takes the reader's echoes, and logs the events whose pulses are decided (all
    // of them when `all`).
    void takeEchoes(bool all);
    void logEvent(const timing::EngineEvent& event, const EchoedEvent* echoed);
    // A time message's row, written once no event before it is held for its echo
    // (all of them when `all`, and the oldest when more than kMessageQueueCapacity wait).
    void logMessage(const os::UtcSample& at, std::string row);
    void writeHeldMessages(bool all);
    // Those aimed before `beforeNs`: an event of that time is written next.
    void writeMessagesBefore(std::int64_t beforeNs);
    void countEcho(const EchoedEvent& ready);
    void waitForLastEchoes();
    // The count's places as the events so far tell them.
    RunEnd countedPlaces() const;
    // The notices as of now, not yet marked.
    std::vector<RunNotice> currentNotices() const;
    // Writes the metrics file now, or as of `due` when it is due.
    void publishMetrics(const std::optional<os::UtcSample>& due);

    RunServices services_;
    FixFitter fitFix_;
    timing::PulseEngine engine_;
    std::unique_ptr<message::MessageThread> messages_;  // null without a writer
    std::unique_ptr<MessageFollower> follower_;
    timing::EventQueue<message::MessageResult, kMessageQueueCapacity> messageResults_;
    std::optional<message::MessagePlan> messagePlan_;
    MessageSink onMessage_;
    os::EventSignal* signal_ = nullptr;
    os::PortHandle port_ = os::INVALID_HANDLE_VALUE;
    bool running_ = false;
    bool compensate_ = true;
    bool wantsSound_ = false;                           // Tick or Beep is on
    pulse::PulseSchedule schedule_{};                   // when the pulses leave, and whether they are held
    std::optional<os::UtcSample> firstPulse_;           // an armed run's first pulse
    std::optional<status::PortAbsence> failedOpening_;  // the last openPort()'s failure, until start()
    std::optional<status::PortAbsence> portAbsence_;
    status::PulseHealth health_;
    status::PulseCounts counts_;
    std::string portName_;                      // as start() was given it
    std::optional<std::int64_t> startSeconds_;  // the UTC second the run was first looked at in
    bool widthSet_ = false;                     // the pulse shape has a width
    std::chrono::milliseconds width_{0};        // ...this one
    bool portLost_ = false;                     // since the last PortLost, until PortBack
    bool scheduleDone_ = false;                 // the run's count is reached: it ends by itself
    os::SoundReport soundAtStop_;               // the sounds' account as stop() found it
    status::PulseMinute minute_;
    std::string drivenDevice_;  // set at start() when the run holds a port
    std::unique_ptr<os::PulseLog> log_;
    // The time messages' rows waiting for their pulses' rows, in order.
    std::deque<std::pair<os::UtcSample, std::string>> heldMessages_;
    std::optional<os::KernelClockState> clock_;
    std::int64_t clockSecond_ = 0;                // the UTC second the clock state was read in
    std::optional<os::EchoInput> loopbackInput_;  // the run's loopback, while it has a port
    std::chrono::nanoseconds echoWindow_{0};
    pulse::PulseRest rest_ = pulse::PulseRest::Asserted;
    std::unique_ptr<EchoWatch> echoWatch_;
    std::optional<RunEchoes> echoes_;
    EchoState echo_;
    std::optional<MetricsPublisher> metrics_;
    NoticeLatch notices_;
    std::vector<RunNotice> closingNotices_;
    std::uint64_t count_ = 0;                           // the places an armed or counted run ends after; 0: none
    CountedPlaces counted_;                             // ...what became of each
    bool owesPulses_ = false;                           // ...whether each owes a pulse on the line
    UnsentReason silentReason_ = UnsentReason::PpsOff;  // ...why a place the engine told nothing of got none
    std::optional<RunEnd> countedEnd_;                  // the last run's end by its count
    std::string gridPort_;           // the port the grid names: the one asked, when it was held at start()
    std::int64_t judgedSecond_ = 0;  // the UTC second the run was last judged in
    RunGlance judged_;               // ...and what it was: the light, the grid, the notices, the summary
};

}  // namespace ostrel::run
