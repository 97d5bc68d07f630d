// The day files of the pulse log named by the user, read whole and joined.
#pragma once

#include <string>
#include <vector>

#include "os/WholeFiles.h"
#include "report/PulseLogRows.h"

namespace ostrel::report {

struct DayFilesRead {
    std::vector<LogRead> days;  // in the order given
    // The first file that could not be read or is no pulse log, with why: empty when all were read.
    std::string refusal;
};

// A day of two pulses a second is about 11 MB; this leaves room for a long line per row.
inline constexpr std::size_t kDayFileLimitBytes = 256u * 1024 * 1024;

DayFilesRead readDayFiles(const std::vector<std::string>& paths, os::WholeFiles& files);

}  // namespace ostrel::report
