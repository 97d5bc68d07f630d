// The grid's words, each made from the figures by the formatters the status lines use.
#include "status/StatusGrid.h"

#include <vector>

#include "message/MessageTiming.h"
#include "status/PriorityGrantText.h"
#include "status/StatusText.h"
#include "status/StatusWords.h"
#include "status/WireWords.h"
#include "text/ErrorName.h"

namespace ostrel::status {

std::string timeMessageLine(const message::MessagePlan& plan) {
    return "time message: " + message::timeMessageWords(plan.format.sentences, plan.baud, plan.delay);
}

// Appends to the Port row, so the row's own text must be in place first. A second call on the same
// grid would add the message twice.
void addTimeMessage(StatusGrid& grid, const message::MessagePlan& plan) {
    StatusRow& port = grid.rows[StatusGrid::kPort];
    const std::string line = timeMessageLine(plan);
    port.value += "; " + line;
    port.toolTip += "\n" + line + " after each whole second's pulse";
}
namespace {

const char* const kNotKnownYet = "…";

StatusRow pulsesRow(const PulseHealthSnapshot& health, const MinuteSummary& minute) {
    StatusRow row{"Pulses", "none yet", {}};
    const PulseWords words = pulseWords(health, minute);
    // The pre-trigger's lateness stands in only when no edge has one. This reference points into
    // `words`, which therefore has to outlive it.
    const std::optional<std::string>& last = words.lastEdge ? words.lastEdge : words.lastPreTrigger;
    // With nothing sent the value stays "none yet", but the parts below are still appended, so a
    // run that has only missed pulses can read "none yet, 3 missed".
    if (health.pulsesSent > 0)
        row.value = std::to_string(health.pulsesSent) + " sent" + (last ? ", last " + *last : "");
    if (words.width)
        row.value += ", width " + *words.width;
    if (const std::optional<std::string> aim = aimWords(health))
        row.value += ", " + *aim;
    if (const std::optional<std::string> missed = missedWords(health))
        row.value += ", " + *missed;
    // namedPulseWords() pairs these names with the figures by position: edge, pre-trigger, width,
    // worst. Reordering them would mislabel the figures without any error.
    std::vector<std::string> figures = namedPulseWords(
        words, {"Last edge: ", "Last pre-trigger: ", "Width of the last pulse: ", "Farthest in the last minute: "});
    // The tooltip gives this count even when it is 0, whereas missedWords() leaves it out of the
    // value.
    figures.push_back("Missed since Start: " + std::to_string(health.missedPulses));
    if (health.missedWhilePortLost > 0)
        figures.push_back("Of them while the port was lost: " + std::to_string(health.missedWhilePortLost));
    row.toolTip = joinedText(figures, "\n") + "\n\n" + pulseToolTip(health);
    return row;
}

StatusRow clockRow(const std::optional<os::KernelClockState>& clock) {
    if (!clock)
        return {"Clock", kNotKnownYet, "The kernel's clock state is read once a second."};
    const ClockLines lines = clockLines(*clock);
    std::string value = clockStateText(*clock);
    if (lines.leapSecond)
        value += "; " + *lines.leapSecond;
    return {"Clock", value, joinedText(lines.inOrder(), "\n")};
}

StatusRow portRow(const PulseHealthSnapshot& health, const std::string& portName,
                  const std::optional<PortAbsence>& portNotDriven) {
    // A reason counts only when there is no port name; with a name given, `portNotDriven` is
    // ignored and the row tells the port's health.
    if (portName.empty() && portNotDriven) {
        return {"Port", portAbsenceWords(*portNotDriven), noPortLine(*portNotDriven)};
    }
    // No name and no reason: the empty braces make a default PortAbsence, whose cause is NotNamed,
    // so the value reads as for a blank port field.
    if (portName.empty())
        return {"Port", portAbsenceWords({}),
                std::string("No port: no ") + pulse::pulseLinesName(health.shape.lines) +
                    " pulses, only the tick and the beep."};
    const PortWords words = portWords(health);
    std::vector<std::string> lines;
    if (words.state)
        lines.push_back(*words.state);
    lines.insert(lines.end(), words.failures.begin(), words.failures.end());
    const std::string shape = pulse::shapeText(health.shape);
    // Used only when there is nothing else to report. It begins with a line break because it
    // follows the port's name in the tooltip.
    const std::string pulsing = std::string("\nopen, ") + pulse::pulseLinesName(health.shape.lines) + " pulsing" +
                                (shape.empty() ? "" : "; " + shape);
    // Any state or failure replaces "open" altogether. A port that returned and then had one
    // failed call reads "back at 08:30:05; 1 failed RTS call (EPERM)", with the same parts on
    // separate lines in the tooltip.
    return {"Port", lines.empty() ? "open" : joinedText(lines, "; "),
            portName + (lines.empty() ? pulsing : "\n" + joinedText(lines, "\n"))};
}

// Without a loopback the row says so, and how to wire one: the echo is what
// shows that an edge reached the wire at all.
StatusRow wireRow(const std::optional<EchoAccount>& echo) {
    // An account that exists but is switched off reads the same as none at all. Past this point
    // `echo` can be dereferenced.
    if (!echo || !echo->on)
        return {"On the wire", "no loopback",
                "No loopback: nothing reads the pulses back. A jumper from DTR (pin 4) to DCD (pin 1) or DSR (pin "
                "6), or from RTS (pin 7) to CTS (pin 8), and Loopback set to that input, times each edge as it "
                "comes back."};
    std::string value;
    // A problem, or a latest pulse without an echo, outranks the figure of an earlier echo. The
    // last test also guards the dereference of lastEchoNs in the other branch.
    if (echo->problem || echo->noEchoInARow > 0 || !echo->lastEchoNs) {
        value = echoWords(*echo);
    } else {
        value = signedEcho(*echo->lastEchoNs) + ", " + echoMethodLine(*echo);
        if (const std::optional<std::string> bound = utcBoundFigure(*echo))
            value += "; " + *bound;
    }
    std::vector<std::string> lines{"On the wire: " + echoWords(*echo)};
    if (const std::string tally = echoTally(*echo); !tally.empty())
        lines.push_back(tally);
    lines.emplace_back(
        "The echo is when the edge came back on the input, the input's own interrupt latency in it: "
        "an upper bound of the edge's lateness.");
    // The missing bound is explained only when there is an echo it could have applied to; before
    // the first echo neither line appears.
    if (echo->lastUtcBoundNs)
        lines.emplace_back(
            "The bound against UTC is the kernel's clock error bound (adjtimex's maxerror) plus the "
            "echo.");
    else if (echo->lastEchoNs)
        lines.emplace_back("No bound against UTC: the kernel's clock is not synchronized.");
    if (!echo->fallbackReason.empty())
        lines.push_back("Not by the kernel: " + echo->fallbackReason);
    // Three cases: unset says nothing, 0 means the latency is held, and any other value is the
    // errno of the failed attempt.
    if (echo->latencyHold)
        lines.push_back(*echo->latencyHold == 0
                            ? "The cores' wake-up latency is held at 0 while the run lasts (/dev/cpu_dma_latency)."
                            : "/dev/cpu_dma_latency cannot be held (" + text::errnoText(*echo->latencyHold) +
                                  "): a core's deep idle state may delay the echo's interrupt.");
    return {"On the wire", value, joinedText(lines, "\n")};
}

StatusRow priorityRow(const std::optional<os::PriorityGrant>& priority) {
    if (!priority)
        return {"Priority", kNotKnownYet, "The pulse thread asks for real-time priority when it starts."};
    const bool realTime = priority->kind == os::PriorityGrant::Kind::RealTime;
    // Every grant short of real-time shows the same refusal in the value; what was granted instead
    // is left to the tooltip.
    return {"Priority", realTime ? "real-time" : kPriorityRefused, priorityGrantText(*priority)};
}

}  // namespace

StatusGrid statusGrid(const PulseHealthSnapshot& health, const MinuteSummary& minute,
                      const std::optional<os::KernelClockState>& clock,
                      const std::optional<os::PriorityGrant>& priority, const std::string& portName,
                      const std::optional<PortAbsence>& portNotDriven) {
    // The order of the rows must match the indices kPulses to kPriority, because callers reach
    // rows by index. This overload is given no echo, so its wire row says there is no loopback.
    return {{pulsesRow(health, minute), clockRow(clock), portRow(health, portName, portNotDriven),
             wireRow(std::nullopt), priorityRow(priority)}};
}

StatusGrid statusGrid(const RunInputs& run, const std::string& portName,
                      const std::optional<PortAbsence>& portNotDriven,
                      const std::optional<message::MessagePlan>& timeMessage) {
    // Builds the plain grid first and then edits single rows, so each change below relies on the
    // text already there.
    StatusGrid grid = statusGrid(run.health, run.minute, run.clock, run.priority, portName, portNotDriven);
    StatusRow& pulses = grid.rows[StatusGrid::kPulses];
    if (const std::string words = pulse::scheduleWords(run.schedule); !words.empty()) {
        // Each step from here puts its words in front of the previous ones, so the last one added
        // reads first: "armed: ...; holding: ...; <schedule>; 12 sent". Changing the order of the
        // steps changes the order in the row.
        pulses.value = words + "; " + pulses.value;
        pulses.toolTip = "Schedule: " + words + "\n" + pulses.toolTip;
    }
    // Without a clock state no hold can be judged, so none is shown.
    if (const std::optional<std::string> reason =
            run.clock ? pulse::holdReason(run.schedule, *run.clock) : std::optional<std::string>()) {
        pulses.value = "holding: " + *reason + "; " + pulses.value;
        // The Clock tooltip is rebuilt only when the clock is unsynchronized; a hold for another
        // reason shows in the Pulses row alone.
        if (run.clock->unsynchronized)
            grid.rows[StatusGrid::kClock].toolTip = joinedText(clockLines(*run.clock, true).inOrder(), "\n");
    }
    // The strict comparison leaves at least 1 ns to go, which firstPulseWords() rounds up to 1 s.
    // Once the target is reached the words disappear.
    if (run.firstPulse && run.now.totalNanoseconds() < run.firstPulse->totalNanoseconds())
        pulses.value = "armed: " + firstPulseWords(*run.firstPulse, run.now) + "; " + pulses.value;
    if (timeMessage)
        addTimeMessage(grid, *timeMessage);
    // Replaces the row that the plain grid filled in without an echo.
    grid.rows[StatusGrid::kWire] = wireRow(run.echo);
    return grid;
}

}  // namespace ostrel::status
