// Words of the lines that say what a run goes without.
#include "status/RunNoticeText.h"

#include "status/StatusText.h"

namespace ostrel::status {
namespace {

const char* const kTickAndBeepOnly = "; tick and beep only";

}  // namespace

std::string noPortLine(const PortAbsence& absence) {
    switch (absence.cause) {
        case PortAbsence::Cause::NotNamed:
            return "No port: tick and beep only";
        case PortAbsence::Cause::NotOpened:
            return "Port not opened: " + absence.devicePath + ": " + status::errorReason(absence.error) +
                   kTickAndBeepOnly;
        case PortAbsence::Cause::NotConfigured:
            return "Port not configured: " + absence.devicePath + ": " + status::errorReason(absence.error) +
                   kTickAndBeepOnly;
    }
    return {};
}

std::string noSoundLine(const std::string& problem) { return "no sound: " + problem; }

}  // namespace ostrel::status
