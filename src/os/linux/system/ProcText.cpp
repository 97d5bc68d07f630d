// Reads the few facts the setup check needs out of /proc's text.
#include "os/linux/system/ProcText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace ostrel::os::linux_proc {
namespace {

// The words of `text` separated by blanks, tabs or newlines.
std::vector<std::string_view> wordsOf(std::string_view text) {
    // The words are views into `text`, whose characters must outlive them.
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while ((start = text.find_first_not_of(" \t\n", start)) != std::string_view::npos) {
        const std::size_t end = text.find_first_of(" \t\n", start);
        // The last word may run to the end of the text: `end` is then npos, which as a length
        // takes the rest, and as the next start makes the search fail and ends the loop.
        words.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        start = end;
    }
    return words;
}

// Each line of `text` that starts with `key`, without the key.
template <typename Visit>
void forEachLineStartingWith(std::string_view text, std::string_view key, Visit visit) {
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a closing newline find() gives npos; the minimum turns that into the text's
        // size, so the last line is visited too and `start` then lies past the end.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (line.starts_with(key))
            visit(line.substr(key.size()));
        start = end + 1;
    }
}

}  // namespace

// Matches the whole name up to its '=': for "isolcpus", the text "isolcpus=2 isolcpus=3 --
// isolcpus=4" gives "3". The size check comes first so that the character after the name exists.
std::string kernelParameter(std::string_view commandLine, std::string_view name) {
    std::string value;
    for (const std::string_view word : wordsOf(commandLine)) {
        if (word == "--")
            break;
        // The kernel takes the last of repeated parameters.
        if (word.size() > name.size() && word.starts_with(name) && word[name.size()] == '=')
            value = std::string(word.substr(name.size() + 1));
    }
    return value;
}

bool cpuReportsHypervisor(std::string_view cpuinfo) {
    bool found = false;
    forEachLineStartingWith(cpuinfo, "flags", [&](std::string_view rest) {
        // What follows the key is padding, a colon and then the flags. Comparing whole words keeps
        // a longer flag that merely contains the name from counting.
        const std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos)
            return;
        const auto words = wordsOf(rest.substr(colon + 1));
        found = found || std::find(words.begin(), words.end(), "hypervisor") != words.end();
    });
    return found;
}

bool hasEffectiveCapability(std::string_view status, unsigned bit) {
    bool set = false;
    forEachLineStartingWith(status, "CapEff:", [&](std::string_view rest) {
        const auto words = wordsOf(rest);
        // Shifting a 64-bit mask by 64 or more is undefined, so such a bit is reported as not set.
        if (words.size() != 1 || bit >= 64)
            return;
        std::uint64_t mask = 0;
        // Base 16 takes digits without a 0x prefix, and the whole word must be used up. For
        // "0000000000003000", bit 12 gives 0x3000 >> 12 = 3, whose lowest bit is set; bit 14 gives
        // 0.
        const auto [end, error] = std::from_chars(words[0].data(), words[0].data() + words[0].size(), mask, 16);
        set = error == std::errc{} && end == words[0].data() + words[0].size() && ((mask >> bit) & 1U) != 0;
    });
    return set;
}

std::vector<ProcessInfo> holdersFrom(const std::vector<ProcessDescriptors>& processes,
                                     const std::string& canonicalPath) {
    std::vector<ProcessInfo> holders;
    for (const ProcessDescriptors& entry : processes)
        if (std::find(entry.targets.begin(), entry.targets.end(), canonicalPath) != entry.targets.end())
            holders.push_back(entry.process);
    return holders;
}

std::string commandName(std::string_view comm) {
    // Only newlines at the end go; blanks inside a command name stay.
    while (!comm.empty() && comm.back() == '\n')
        comm.remove_suffix(1);
    return std::string(comm);
}

// A file that cannot be opened looks the same as an empty one, which is how running() notices a
// process that is gone.
std::string readKernelText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string();
}

}  // namespace ostrel::os::linux_proc
