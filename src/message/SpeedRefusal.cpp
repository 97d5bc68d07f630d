// Words for a port that did not take the time message's speed.
#include "message/SpeedRefusal.h"

#include "text/ErrorName.h"

namespace ostrel::message {

// Turns the result of setting a port's speed into nothing when the port took it, else into one
// sentence; the errno is tested before the read-back, because a refused call has a reason of its
// own to give.
std::optional<std::string> speedRefusal(const std::string& device, std::uint32_t baud, const os::SpeedResult& result) {
    if (result.setTo(baud))
        return std::nullopt;
    const std::string asked = "The port " + device + " ";
    const std::string fix = "; choose another speed for the time message.";
    if (result.error != 0)
        return asked + "refused " + std::to_string(baud) + " Bd (" + text::errnoText(result.error) + ")" + fix;
    // Zero stands for an unknown speed, so no number is printed; 57600 read back after asking for
    // 115200 falls through to the last return.
    if (result.readBack == 0)
        return asked + "was set to " + std::to_string(baud) + " Bd but reads back a speed that is not a standard one" +
               fix;
    return asked + "was set to " + std::to_string(baud) + " Bd but reads back " + std::to_string(result.readBack) +
           " Bd" + fix;
}

}  // namespace ostrel::message
