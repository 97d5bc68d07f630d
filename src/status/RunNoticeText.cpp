// Words of the lines that say what a run goes without.
#include "status/RunNoticeText.h"

#include "status/StatusText.h"
#include "status/StatusWords.h"

namespace ostrel::status {

// Words a missing port or sound for the user. portAbsenceWords chooses by cause, and reads the
// device path and errno only when a port was named. noPortLine puts "Port " before those words,
// except for NotNamed, which has its own wording.
std::string portAbsenceWords(const PortAbsence& absence) {
    if (absence.cause == PortAbsence::Cause::NotNamed)
        return std::string("none: ") + kTickAndBeepOnly;
    const char* const what = absence.cause == PortAbsence::Cause::NotOpened ? "not opened: " : "not configured: ";
    return what + absence.devicePath + ": " + errorReason(absence.error) + "; " + kTickAndBeepOnly;
}

std::string noPortLine(const PortAbsence& absence) {
    return absence.cause == PortAbsence::Cause::NotNamed ? std::string("No port: ") + kTickAndBeepOnly
                                                         : "Port " + portAbsenceWords(absence);
}

std::string noSoundLine(const std::string& problem) { return "no sound: " + problem; }

}  // namespace ostrel::status
