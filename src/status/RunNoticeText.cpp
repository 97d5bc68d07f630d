// Words of the lines that say what a run goes without.
#include "status/RunNoticeText.h"

#include "status/StatusText.h"
#include "status/StatusWords.h"

namespace ostrel::status {
std::string noPortLine(const PortAbsence& absence) {
    switch (absence.cause) {
        case PortAbsence::Cause::NotNamed:
            return std::string("No port: ") + kTickAndBeepOnly;
        case PortAbsence::Cause::NotOpened:
            return "Port not opened: " + absence.devicePath + ": " + status::errorReason(absence.error) + "; " +
                   kTickAndBeepOnly;
        case PortAbsence::Cause::NotConfigured:
            return "Port not configured: " + absence.devicePath + ": " + status::errorReason(absence.error) + "; " +
                   kTickAndBeepOnly;
    }
    return {};
}

std::string noSoundLine(const std::string& problem) { return "no sound: " + problem; }

}  // namespace ostrel::status
