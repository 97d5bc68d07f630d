// Finds the arguments that --report's names came from. Of the options --report
// takes only --output, --from, --to and --metrics have a value; every other argument that is no
// option is a day file, in order, and after "--" every argument is one.
#include "app/ReportFileNames.h"

#include <string_view>

#include <QString>

namespace ostrel::app {
namespace {

// An option standing alone whose value is the next argument ("--output", or
// "-output": one dash reads as two).
bool takesNextArgument(std::string_view argument) {
    while (argument.size() > 1 && argument.front() == '-' && argument[1] == '-')
        argument.remove_prefix(1);
    return argument == "-output" || argument == "-from" || argument == "-to" || argument == "-metrics";
}

bool isOutputOption(std::string_view argument) { return argument == "--output" || argument == "-output"; }

// The value of "--output=NAME" or "-output=NAME"; empty when `argument` is neither.
std::string_view joinedOutput(std::string_view argument) {
    for (const std::string_view option : {"--output=", "-output="}) {
        if (argument.substr(0, option.size()) == option)
            return argument.substr(option.size());
    }
    return {};
}

bool readsAs(std::string_view bytes, const std::string& read) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString() == read;
}

}  // namespace

ReportFileNames reportFileNames(int argc, char** argv, const std::vector<std::string>& files,
                                const std::string& output) {
    std::vector<std::string> positional;
    std::string outputBytes;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnded || argument.empty() || argument.front() != '-' || argument == "-") {
            positional.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (takesNextArgument(argument) && i + 1 < argc) {
            if (isOutputOption(argument))
                outputBytes = argv[i + 1];  // the last one given counts
            ++i;
        } else if (const std::string_view joined = joinedOutput(argument); !joined.empty()) {
            outputBytes = joined;
        }
    }
    ReportFileNames names{files, output};
    // Only names found exactly where the command line found them are taken.
    if (positional.size() == files.size()) {
        bool same = true;
        for (std::size_t i = 0; i < files.size() && same; ++i)
            same = readsAs(positional[i], files[i]);
        if (same)
            names.files = positional;
    }
    if (!output.empty() && readsAs(outputBytes, output))
        names.output = outputBytes;
    return names;
}

}  // namespace ostrel::app
