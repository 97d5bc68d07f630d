// Option words are read without regard to case: "Rts", "RTS" and "rts" are one word.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace ostrel::pulse {

inline std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace ostrel::pulse
