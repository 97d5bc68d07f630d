// Words of the lines that say what a run goes without.
#include "status/RunNoticeText.h"

#include <cstdio>

#include "text/DurationText.h"

#include "status/StatusText.h"
#include "status/StatusWords.h"

namespace ostrel::status {

// The device path and the error go into the text only when a device was named. noPortLine() puts
// its own topic before this text, so the words here start in lower case and leave the port
// unmentioned.
std::string portAbsenceWords(const PortAbsence& absence) {
    if (absence.cause == PortAbsence::Cause::NotNamed)
        return std::string("none: ") + kTickAndBeepOnly;
    const char* const what = absence.cause == PortAbsence::Cause::NotOpened ? "not opened: " : "not configured: ";
    return what + absence.devicePath + ": " + errorReason(absence.error) + "; " + kTickAndBeepOnly;
}

std::string noPortLine(const PortAbsence& absence) {
    // NotNamed is worded apart, since the shared text after "Port " would read "Port none: ...".
    return absence.cause == PortAbsence::Cause::NotNamed ? std::string("No port: ") + kTickAndBeepOnly
                                                         : "Port " + portAbsenceWords(absence);
}

std::string noSoundLine(const std::string& problem) { return "no sound: " + problem; }

std::string firstPulseWords(const os::UtcSample& firstPulse, const os::UtcSample& now) {
    constexpr std::int64_t kSecond = os::UtcSample::kNanosecondsPerSecond;
    const std::int64_t leftNs = firstPulse.totalNanoseconds() - now.totalNanoseconds();
    // Rounds up to whole seconds: 1 ns left gives (1 + 999,999,999) / 1,000,000,000 = 1, and
    // exactly 46 s stays 46. A target at or before `now` gives 0, so callers ask only while the
    // pulse is still ahead, as statusGrid() does.
    const std::int64_t left = leftNs <= 0 ? 0 : (leftNs + kSecond - 1) / kSecond;
    char at[16];
    std::snprintf(at, sizeof at, "%02d:%02d:%02d", firstPulse.hour(), firstPulse.minute(), firstPulse.second());
    return std::string("first pulse at ") + at + " UTC, in " + text::countdownText(left);
}

}  // namespace ostrel::status
