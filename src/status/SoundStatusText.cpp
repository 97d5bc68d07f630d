// Words for how the sounds of the turn are played.
#include "status/SoundStatusText.h"

#include "text/DurationText.h"
#include "text/PriorityGrantName.h"

#include <cstdio>

namespace ostrel::status {

std::string soundLine(const os::SoundReport& report) {
    // A stopped stream still gets a line when sounds were lost, so that the loss outlives the
    // stream.
    if (!report.streaming && report.lost == 0)
        return {};
    std::string line = "Sound: ";
    // The order of these tests matters: whether the sound is aimed, and its delay, count only once
    // the stream runs and has played something.
    if (!report.streaming) {
        line += "off";
    } else if (report.played == 0) {
        line += "starting";
    } else if (report.aimed) {
        line += "aimed at the turn, output delay " +
                text::millisecondsText(std::chrono::nanoseconds(report.outputDelay).count(), 1);
    } else {
        line += "output delay unknown, played at the turn";
    }
    if (report.late > 0)
        line += ", " + std::to_string(report.late) + " late";
    if (report.lost > 0)
        line += ", " + std::to_string(report.lost) + " lost";
    // An unset priority adds nothing, and neither does a grant of any other kind; a stopped stream
    // leaves it out too.
    if (report.streaming && report.priority && report.priority->kind == os::PriorityGrant::Kind::None)
        line += ", " + text::priorityGrantName(*report.priority);
    return line;
}

}  // namespace ostrel::status
