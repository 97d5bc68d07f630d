// Labels the machine's serial ports for the port field's drop-down.
#include "ui/PortChoices.h"

namespace ostrel::ui {
namespace {

// Joins the known parts and skips empty ones. The separator is added only once there is text
// before it, so a port without a manufacturer reads "description, serial number" with no stray
// comma.
std::string adapterDetails(const os::SerialPortEntry& port) {
    std::string details;
    for (const std::string* part : {&port.description, &port.manufacturer, &port.serialNumber}) {
        if (part->empty())
            continue;
        details += details.empty() ? "" : ", ";
        details += *part;
    }
    return details;
}

}  // namespace

std::vector<dialog::Choice> portChoices(const std::vector<os::SerialPortEntry>& ports) {
    std::vector<dialog::Choice> choices;
    for (const os::SerialPortEntry& port : ports) {
        const std::string details = adapterDetails(port);
        choices.push_back({details.empty() ? port.kernelName : port.kernelName + " — " + details, port.kernelName});
        if (!port.stablePath.empty())
            choices.push_back({port.stablePath + " (" + port.kernelName + ")", port.stablePath});
    }
    // Runs only when there were no ports, since each port adds at least one entry; the result is
    // therefore never empty.
    if (choices.empty())
        choices.push_back({kNoSerialPorts, ""});
    return choices;
}

}  // namespace ostrel::ui
