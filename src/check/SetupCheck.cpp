// Gathers the facts each check needs, in the order the report shows them.
#include "check/SetupCheck.h"

#include <cerrno>
#include <thread>

#include "check/AdapterCheck.h"
#include "check/ClockCheck.h"
#include "check/LatencyCheck.h"
#include "check/PortCheck.h"
#include "check/PriorityCheck.h"

namespace ostrel::check {
namespace {

// Reads the facts, passes them to the checks and appends their lines to one report. readPortFacts
// stops at the first fact that rules out opening the port, and its result feeds the port, adapter
// and loopback checks. tryPulseThread yields the grant and wake-up times behind the priority and
// latency lines.
PortFacts readPortFacts(const std::string& portName, CheckSources& sources) {
    PortFacts facts;
    facts.portName = portName;
    if (portName.empty())
        return facts;
    facts.devicePath = sources.line.devicePath(portName);
    facts.node = sources.nodes.describe(facts.devicePath);
    if (facts.node.kind != os::PortNode::Kind::CharacterDevice)
        return facts;
    // Compared by canonical path, so two names for one device match. Returning here keeps Start's
    // steps off a port that the run is driving.
    if (!sources.runDevice.empty() &&
        sources.nodes.describe(sources.runDevice).canonicalPath == facts.node.canonicalPath) {
        facts.heldByThisRun = true;
        return facts;
    }
    facts.opening = run::tryPortAsStart(sources.line, portName);
    const bool openRefused = facts.opening.failure == run::PortOpening::Failure::Open;
    const int error = facts.opening.error;
    // Only a refused open counts: the same errno from a later step of Start leaves groups and
    // holders empty.
    if (openRefused && (error == EACCES || error == EPERM))
        facts.groups = sources.users.read();
    if (openRefused && error == EBUSY) {
        facts.holders = sources.processes.holdersOf(facts.node.canonicalPath);
        facts.ownPid = sources.processes.ownPid();
    }
    return facts;
}

struct PulseThreadTrial {
    os::PriorityGrant grant;
    std::optional<WakeLatencySummary> wakeUps;
};

// As the engine's thread would start: raised first, then sleeping to absolute times.
PulseThreadTrial tryPulseThread(CheckSources& sources) {
    PulseThreadTrial trial;
    // The raise and the measurement share one thread, as the wake-ups must be timed at the
    // priority granted. The join keeps trial alive while the lambda refers to it.
    std::thread([&] {
        trial.grant = sources.priority.raiseCallingThread();
        trial.wakeUps = summarizeWakeLatency(sources.wakeUps.measure(kLatencyProbePeriod, kLatencyProbeTime));
    }).join();
    return trial;
}

}  // namespace

CheckReport runSetupCheck(const std::string& portName, CheckSources& sources, const LoopbackAsked& loopback) {
    CheckReport report;
    const PortFacts port = readPortFacts(portName, sources);
    report.lines.push_back(portCheck(port));
    report.lines.push_back(adapterCheck(port.node, !portName.empty()));
    if (std::optional<CheckLine> line = loopbackCheck(
            tryLoopback(loopback, port, {sources.line, sources.echoes, sources.utc, sources.latencyLimit})))
        report.lines.push_back(*line);

    const PulseThreadTrial trial = tryPulseThread(sources);
    // Read here because port.groups is filled only after a permission refusal.
    const std::string userName = sources.users.read().userName;
    report.lines.push_back(priorityCheck(trial.grant, sources.limits.read(), userName));
    report.lines.push_back(clockCheck(sources.clock.read(), sources.processes.running()));
    report.lines.push_back(latencyCheck(trial.wakeUps, trial.grant, sources.machine.read(), realTimeFix(userName)));
    report.lines.push_back(soundCheck(sources.soundOpens(), sources.soundDevice, sources.fixes));
    report.lines.push_back(desktopCheck(sources.desktop()));
    // Runs once every line is in; a line appended later would keep its fix unfitted.
    fitFixes(report, sources.fixes);
    return report;
}

}  // namespace ostrel::check
