// A scratch folder of the fuzzing process for a fake /proc or /sys, and the input
// cut into parts at NUL bytes, one part per file it fills.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::fuzz {

// Emptied on each call; one per process, so that parallel jobs never share it.
inline std::filesystem::path freshTree() {
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("ostrel-fuzz-tree-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    return root;
}

// `count` parts; those the input lacks are empty.
inline std::vector<std::string> partsOf(const std::uint8_t* data, std::size_t size, std::size_t count) {
    std::vector<std::string> parts(count);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (std::size_t index = 0; index < count && start <= text.size(); ++index) {
        const std::size_t end = index + 1 == count ? text.size() : std::min(text.find('\0', start), text.size());
        parts[index] = std::string(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A name a folder may have: no '/', not "." or "..", 255 bytes at most.
inline bool usableName(const std::string& name) {
    return !name.empty() && name.size() <= 255 && name.find('/') == std::string::npos && name != "." && name != ".." &&
           name.find('\0') == std::string::npos;
}

}  // namespace ostrel::fuzz
