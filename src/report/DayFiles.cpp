// Reads each named day file through the OS layer and parses it.
#include "report/DayFiles.h"

#include <algorithm>

namespace ostrel::report {

// Reads and parses the files one by one in the order given, stopping at the first refusal; days
// already read then stay in the result, so callers must check `refusal` first.
DayFilesRead readDayFiles(const std::vector<std::string>& paths, os::WholeFiles& files) {
    DayFilesRead read;
    for (const std::string& path : paths) {
        const os::FileRead file = files.read(path, kDayFileLimitBytes);
        if (file.outcome == os::FileRead::Outcome::Missing) {
            read.refusal = path + ": no such file";
            return read;
        }
        if (file.outcome == os::FileRead::Outcome::Failed) {
            read.refusal = path + ": " + file.reason;
            return read;
        }
        // The identity comes with the read, so a repeated file is read again but not parsed or
        // added twice.
        if (std::find(read.identities.begin(), read.identities.end(), file.identity) != read.identities.end())
            continue;
        LogRead day = readPulseLog(file.bytes, path);
        if (day.refusal) {
            read.refusal = *day.refusal;
            return read;
        }
        // The three lists grow together, so one index means the same file in each.
        read.days.push_back(std::move(day));
        read.identities.push_back(file.identity);
        read.names.push_back(path);
    }
    return read;
}

}  // namespace ostrel::report
