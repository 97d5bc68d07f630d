// The INI text line by line: sections, keys and the lines that are damaged.
#include "settings/IniText.h"

#include <cstdint>

#include "settings/IniValue.h"

namespace ostrel::settings {
namespace {

// UTF-8's byte-order mark, which some editors put at the start of a file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Well-formed UTF-8 (no overlong forms, no surrogates) and no control character but tab.
bool isCleanLine(std::string_view line) {
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead < 0x80) {
            if (lead < 0x20 && lead != '\t')
                return false;
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > line.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(line[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
        if (overlong || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

}  // namespace

ParsedIni parseIni(std::string_view text) {
    ParsedIni parsed;
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());  // a byte-order mark some editors add
    std::string section;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(std::string_view("\n\r\0", 3), start);
        if (end == std::string_view::npos)
            end = text.size();
        else if (text[end] == '\0')
            parsed.damaged = true;  // a NUL ends the line: what precedes it may still be good
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;

        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (!isCleanLine(line)) {
            parsed.damaged = true;
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos)
                parsed.damaged = true;  // still the section it names
            section = trimmed(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            continue;
        }
        const std::size_t equals = line.find('=');
        const std::string_view key =
            equals == std::string_view::npos ? std::string_view() : trimmed(line.substr(0, equals));
        if (key.empty()) {
            parsed.damaged = true;
            continue;
        }
        const DecodedIniValue value = decodeIniValue(line.substr(equals + 1));
        parsed.damaged = parsed.damaged || value.quoteLeftOpen;
        parsed.values[section][std::string(key)] = value.text;
    }
    return parsed;
}

std::string formatIni(const IniValues& values) {
    std::string text;
    for (const auto& [section, keys] : values) {
        if (keys.empty())
            continue;
        if (!text.empty())
            text += '\n';
        if (!section.empty())
            text += '[' + section + "]\n";
        for (const auto& [key, value] : keys)
            text += key + '=' + encodeIniValue(value) + '\n';
    }
    // parseIni() takes a mark at the very start for the file's own: a key that opens
    // with one, written first, gets one of the file's before it to keep its own.
    if (text.starts_with(kByteOrderMark))
        text.insert(0, kByteOrderMark);
    return text;
}

}  // namespace ostrel::settings
