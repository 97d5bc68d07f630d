// The grid's words, each made from the figures by the formatters the status lines use.
#include "status/StatusGrid.h"

#include <vector>

#include "message/MessageTiming.h"
#include "status/PriorityGrantText.h"
#include "status/StatusText.h"
#include "status/StatusWords.h"

namespace ostrel::status {

std::string timeMessageLine(const message::MessagePlan& plan) {
    return "time message: " + message::timeMessageWords(plan.format.sentences, plan.baud, plan.delay);
}

void addTimeMessage(StatusGrid& grid, const message::MessagePlan& plan) {
    StatusRow& port = grid.rows[2];
    const std::string line = timeMessageLine(plan);
    port.value += "; " + line;
    port.toolTip += "\n" + line + " after each whole second's pulse";
}
namespace {

const char* const kNotKnownYet = "…";

StatusRow pulsesRow(const PulseHealthSnapshot& health, const MinuteSummary& minute) {
    StatusRow row{"Pulses", "none yet", {}};
    const PulseWords words = pulseWords(health, minute);
    const std::optional<std::string>& last = words.lastEdge ? words.lastEdge : words.lastPreTrigger;
    if (health.pulsesSent > 0)
        row.value = std::to_string(health.pulsesSent) + " sent" + (last ? ", last " + *last : "");
    if (words.width)
        row.value += ", width " + *words.width;
    if (const std::optional<std::string> aim = aimWords(health))
        row.value += ", " + *aim;
    if (const std::optional<std::string> missed = missedWords(health))
        row.value += ", " + *missed;
    std::vector<std::string> figures = namedPulseWords(
        words, {"Last edge: ", "Last pre-trigger: ", "Width of the last pulse: ", "Farthest in the last minute: "});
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
    if (portName.empty() && portNotDriven) {
        return {"Port", portAbsenceWords(*portNotDriven), noPortLine(*portNotDriven)};
    }
    if (portName.empty())
        return {"Port", portAbsenceWords({}),
                std::string("No port: no ") + timing::pulseLinesName(health.shape.lines) +
                    " pulses, only the tick and the beep."};
    const PortWords words = portWords(health);
    std::vector<std::string> lines;
    if (words.state)
        lines.push_back(*words.state);
    lines.insert(lines.end(), words.failures.begin(), words.failures.end());
    const std::string shape = timing::shapeText(health.shape);
    const std::string pulsing = std::string("\nopen, ") + timing::pulseLinesName(health.shape.lines) + " pulsing" +
                                (shape.empty() ? "" : "; " + shape);
    return {"Port", lines.empty() ? "open" : joinedText(lines, "; "),
            portName + (lines.empty() ? pulsing : "\n" + joinedText(lines, "\n"))};
}

StatusRow priorityRow(const std::optional<os::PriorityGrant>& priority) {
    if (!priority)
        return {"Priority", kNotKnownYet, "The pulse thread asks for real-time priority when it starts."};
    const bool realTime = priority->kind == os::PriorityGrant::Kind::RealTime;
    return {"Priority", realTime ? "real-time" : kPriorityRefused, priorityGrantText(*priority)};
}

}  // namespace

StatusGrid statusGrid(const PulseHealthSnapshot& health, const MinuteSummary& minute,
                      const std::optional<os::KernelClockState>& clock,
                      const std::optional<os::PriorityGrant>& priority, const std::string& portName,
                      const std::optional<PortAbsence>& portNotDriven) {
    return {
        {pulsesRow(health, minute), clockRow(clock), portRow(health, portName, portNotDriven), priorityRow(priority)}};
}

}  // namespace ostrel::status
