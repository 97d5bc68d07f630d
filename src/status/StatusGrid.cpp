// The grid's words, each made from the figures by the formatters the status lines use.
#include "status/StatusGrid.h"

#include <vector>

#include "os/DurationText.h"
#include "status/LatenessWords.h"
#include "status/PriorityGrantText.h"
#include "status/StatusText.h"
#include "status/StatusWords.h"

namespace ostrel::status {
namespace {

const char* const kNotKnownYet = "…";

std::string joined(const std::vector<std::string>& lines, const char* separator) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : separator) + line;
    return text;
}

StatusRow pulsesRow(const PulseHealthSnapshot& health, const MinuteSummary& minute) {
    StatusRow row{"Pulses", "none yet", {}};
    std::vector<std::string> figures;
    const std::optional<std::int64_t> last =
        health.lastEdgeLatenessNs ? health.lastEdgeLatenessNs : health.lastPreTriggerLatenessNs;
    if (health.pulsesSent > 0)
        row.value = std::to_string(health.pulsesSent) + " sent" + (last ? ", last " + latenessWords(*last) : "");
    if (health.lastWidthNs)
        row.value += ", width " + os::millisecondsText(*health.lastWidthNs, 2);
    if (health.missedPulses > 0)
        row.value += ", " + std::to_string(health.missedPulses) + " missed";
    if (health.lastEdgeLatenessNs)
        figures.push_back("Last edge: " + latenessWords(*health.lastEdgeLatenessNs));
    if (health.lastPreTriggerLatenessNs)
        figures.push_back("Last pre-trigger: " + latenessWords(*health.lastPreTriggerLatenessNs));
    if (health.lastWidthNs)
        figures.push_back("Width of the last pulse: " + os::millisecondsText(*health.lastWidthNs, 2));
    if (minute.worstLatenessNs)
        figures.push_back("Farthest in the last minute: " + latenessWords(*minute.worstLatenessNs));
    figures.push_back("Missed since Start: " + std::to_string(health.missedPulses));
    row.toolTip = joined(figures, "\n") + "\n\n" + pulseToolTip(health);
    return row;
}

StatusRow clockRow(const std::optional<os::KernelClockState>& clock) {
    if (!clock)
        return {"Clock", kNotKnownYet, "The kernel's clock state is read once a second."};
    const ClockLines lines = clockLines(*clock);
    std::string value = clockStateText(*clock);
    if (lines.leapSecond)
        value += "; " + *lines.leapSecond;
    return {"Clock", value, joined(lines.inOrder(), "\n")};
}

StatusRow portRow(const PulseHealthSnapshot& health, const std::string& portName,
                  const std::optional<std::string>& portNotDriven) {
    if (portName.empty() && portNotDriven) {
        // "Port not opened: /dev/ttyUSB0: …" reads "not opened: /dev/ttyUSB0: …" in its row.
        const std::string topic = "Port ";
        std::string value = portNotDriven->starts_with(topic) ? portNotDriven->substr(topic.size()) : *portNotDriven;
        return {"Port", value, *portNotDriven};
    }
    if (portName.empty())
        return {"Port", std::string("none: ") + kTickAndBeepOnly,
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
    return {"Port", lines.empty() ? "open" : joined(lines, "; "),
            portName + (lines.empty() ? pulsing : "\n" + joined(lines, "\n"))};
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
                      const std::optional<std::string>& portNotDriven) {
    return {
        {pulsesRow(health, minute), clockRow(clock), portRow(health, portName, portNotDriven), priorityRow(priority)}};
}

}  // namespace ostrel::status
