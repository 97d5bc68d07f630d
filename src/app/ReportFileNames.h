// --report's file names as the bytes the user gave: a file's name on Linux is
// bytes, which Qt's reading of the command line as text does not keep.
#pragma once

#include <string>
#include <vector>

namespace ostrel::app {

struct ReportFileNames {
    std::vector<std::string> files;
    std::string output;
};

// The day files and the picture's name of `argv` (argc entries, the program's
// path first), given `files` and `output` as the command line read them: each
// name that reads the same as the argument it came from is that argument's bytes
// (a byte that is no UTF-8 reads as U+FFFD). A name whose argument cannot be told
// stays as it was read.
ReportFileNames reportFileNames(int argc, char** argv, const std::vector<std::string>& files,
                                const std::string& output);

}  // namespace ostrel::app
