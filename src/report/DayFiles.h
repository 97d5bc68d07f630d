// The day files of the pulse log named by the user, read whole and joined.
#pragma once

#include <string>
#include <vector>

#include "os/WholeFiles.h"
#include "report/PulseLogRows.h"

namespace ostrel::report {

struct DayFilesRead {
    std::vector<LogRead> days;  // in the order given, each file once
    // The files read, by identity: a file named twice (under one name or two, through
    // a link) is read once, where it was first named.
    std::vector<os::FileIdentity> identities;
    std::vector<std::string> names;  // of the files read, as given
    // The first file that could not be read or is no pulse log, with why: empty when all were read.
    std::string refusal;
};

// A day of two pulses a second is about 11 MB; this leaves room for a long line per row.
inline constexpr std::size_t kDayFileLimitBytes = 256u * 1024 * 1024;

DayFilesRead readDayFiles(const std::vector<std::string>& paths, os::WholeFiles& files);

}  // namespace ostrel::report
