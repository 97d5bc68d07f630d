// The pulse run without a window: the run driven on a timer, its start, port
// changes, clock changes and summaries printed (with their syslog priority when
// the output is the journal), the service manager told and the metrics file written.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "headless/HeadlessOptions.h"
#include "headless/HeadlessStatus.h"
#include "headless/RunWakeups.h"
#include "os/EventSignal.h"
#include "os/ServiceManager.h"
#include "run/MetricsPublisher.h"
#include "run/PulseRun.h"
#include "run/RunServices.h"

namespace ostrel::headless {

// What the headless run reaches outside itself.
struct HeadlessServices {
    run::RunServices run;
    os::ServiceManager& serviceManager;
    // Raised by the engine: the run sleeps between its events and the turns of the second.
    os::EventSignal& engineEvents;
};

class HeadlessRunner {
public:
    static constexpr std::chrono::minutes kSummaryInterval{1};

    // `program` starts every line on standard error; `metrics` writes the metrics
    // file, when it has a path.
    HeadlessRunner(const HeadlessServices& services, HeadlessSetup setup, std::string program,
                   run::MetricsPublisher metrics);
    // Stops a run still going, without a last line.
    ~HeadlessRunner();
    HeadlessRunner(const HeadlessRunner&) = delete;
    // Before start(): see run::PulseRun::setFixFitter.
    void setFixFitter(run::PulseRun::FixFitter fit) { run_.setFixFitter(std::move(fit)); }
    HeadlessRunner& operator=(const HeadlessRunner&) = delete;

    // Opens the port and asserts DTR, then starts the engine and the wake-ups (at
    // each of its events and each turn of the second); the start line follows
    // once the engine's thread has its priority. Needs a running application
    // object for the wake-ups.
    // @return 0 when the run has begun; else, after one line on standard error and
    // with the port closed, kExitPortOpenFailed or kExitPortSetupFailed, or
    // kExitUsageError for a start date that is past or beyond what can be counted.
    int start();

    // Ends the run: the service manager told, the engine stopped, the port it holds
    // released (exclusive mode left), its last events logged and the log written,
    // then a last summary "stopped (<why>): ...". Does nothing a second time.
    void stop(const std::string& why);

    // Closes the pulse log so that its next write opens the file again by name, as
    // after a rotation, and gives a stopped log another try. "pulse log reopened" is
    // said at most once per kReopenLineInterval: a storm of requests says how many.
    void reopenLog();

    // A signal received that does not stop the run (`name`: "SIGUSR1"): said once per name.
    void setAsideSignal(const std::string& name);

    static constexpr std::chrono::seconds kReopenLineInterval{1};

private:
    // The clock's words then say that the run holds, not that it follows the clock.
    bool holdsUnsynchronized() const { return setup_.chosen.holdUnsynchronized != 0; }
    void poll();
    void takeEvent(const timing::EngineEvent& event);
    void announceStart(const os::PriorityGrant& grant, const os::UtcSample& now);
    // Names the log's file once it is open (a new one each UTC day), and says each
    // time it was found removed and made again.
    void reportLogState(const os::PulseLog& log);
    // Says each of the run's warnings that is new (a sound device that fails, a
    // log that stops, a metrics file not written) as a journal warning.
    void sayNewWarnings(const std::vector<run::RunNotice>& notices);
    // Says the reopenings not yet said, when kReopenLineInterval has passed since the last such line.
    void sayReopenings();
    // `priority`: how the journal files the line (kJournalInfo...), when it is the output.
    // A line that standard output does not take (a closed pipe, a full disk) is dropped
    // and counted: the run goes on.
    void printStatus(const os::UtcSample& when, const std::string& text, int priority = kJournalInfo);
    void printError(const std::string& text) const;

    HeadlessServices services_;
    HeadlessSetup setup_;
    std::string program_;
    std::string devicePath_;
    run::PulseRun run_;
    bool toJournal_ = false;           // standard output is the journal: each line says its priority
    std::string logPath_;              // the file last announced
    int logReopenedAfterRemoval_ = 0;  // the removals already said
    RunWakeups wakeups_;
    bool announced_ = false;  // the start line is out and the service manager told
    std::optional<ClockWatch> clockWatch_;
    std::optional<LightWatch> lightWatch_;
    std::chrono::steady_clock::time_point nextSummary_;
    int unsaidReopenings_ = 0;
    std::chrono::steady_clock::time_point nextReopeningLine_;
    std::set<std::string> signalsSetAside_;  // those already said
    std::uint64_t unwrittenLines_ = 0;       // lines standard output did not take
    int unwrittenError_ = 0;                 // the errno of the last of them
};

}  // namespace ostrel::headless
