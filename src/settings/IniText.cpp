// The INI text line by line: sections, keys and the lines that are damaged.
#include "settings/IniText.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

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

// One line of a file being edited: where it is, and what it holds.
struct EditedLine {
    std::string_view text;       // without its line break
    std::string_view lineBreak;  // "\n", "\r\n", "\r", or none on a last line without one
    std::string section;         // the section it belongs to (a header belongs to its own)
    std::string key;             // empty for anything but a key=value line
    bool header = false;         // a [section] line
};

std::vector<EditedLine> linesOf(std::string_view text) {
    std::vector<EditedLine> lines;
    std::string section;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::size_t breakLength = end == text.size() ? 0 : (text.substr(end, 2) == "\r\n" ? 2 : 1);
        EditedLine line{text.substr(start, end - start), text.substr(end, breakLength), section, {}};
        const std::string_view content = trimmed(line.text);
        if (content.starts_with('[')) {
            const std::size_t close = content.find(']');
            section = trimmed(content.substr(1, close == std::string_view::npos ? content.npos : close - 1));
            line.section = section;
            line.header = true;
        } else if (!content.empty() && content.front() != ';' && content.front() != '#') {
            const std::size_t equals = content.find('=');
            if (equals != std::string_view::npos)
                line.key = trimmed(content.substr(0, equals));
        }
        lines.push_back(std::move(line));
        start = end + breakLength;
    }
    return lines;
}

}  // namespace

std::string editIni(std::string_view text, const IniValues& changes) {
    const bool byteOrderMark = text.starts_with(kByteOrderMark);
    if (byteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    std::vector<EditedLine> lines = linesOf(text);
    // The file's own line break, for the lines added.
    const auto firstBreak =
        std::find_if(lines.begin(), lines.end(), [](const EditedLine& line) { return !line.lineBreak.empty(); });
    const std::string newline(firstBreak == lines.end() ? std::string_view("\n") : firstBreak->lineBreak);

    // Each line's own text, replaced where a value changes, and the lines added after it.
    std::vector<std::string> replaced(lines.size());
    std::vector<std::string> added(lines.size());
    std::string addedFirst;  // before the first line: new keys above the first section
    std::string addedLast;   // new sections
    for (const auto& [section, keys] : changes) {
        // The section's last line: its last key's, or its header's.
        std::optional<std::size_t> sectionEnd;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].section == section && (!lines[i].key.empty() || lines[i].header))
                sectionEnd = i;
        std::string newKeys;
        for (const auto& [key, value] : keys) {
            std::optional<std::size_t> last;
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (lines[i].section == section && lines[i].key == key)
                    last = i;
            if (!last) {
                newKeys += key + '=' + encodeIniValue(value) + newline;
                continue;
            }
            const std::string_view line = lines[*last].text;
            std::size_t valueStart = line.find('=') + 1;
            while (valueStart < line.size() && isBlank(line[valueStart]))
                ++valueStart;
            // Read as parseIni() reads it: without the blanks that end the line.
            const DecodedIniValue old = decodeIniValue(trimmed(line.substr(valueStart)));
            if (old.text == value)
                continue;
            // The key and the blanks around '=' as the user spaced them.
            std::string edited = std::string(line.substr(0, valueStart)) + encodeIniValue(value);
            if (old.commentAt != std::string_view::npos) {
                // The comment, with the blanks before it.
                std::size_t comment = valueStart + old.commentAt;
                while (comment > valueStart && isBlank(line[comment - 1]))
                    --comment;
                edited += line.substr(comment);
            }
            replaced[*last] = std::move(edited);
        }
        if (newKeys.empty())
            continue;
        if (sectionEnd)
            added[*sectionEnd] += newKeys;
        else if (section.empty())
            addedFirst += newKeys;
        else
            addedLast += (addedLast.empty() ? "" : newline) + '[' + section + ']' + newline + newKeys;
    }

    std::string out;
    if (byteOrderMark)
        out += kByteOrderMark;
    out += addedFirst;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += replaced[i].empty() ? std::string(lines[i].text) : replaced[i];
        if (!added[i].empty())
            out += (lines[i].lineBreak.empty() ? newline : std::string(lines[i].lineBreak)) + added[i];
        else
            out += lines[i].lineBreak;
    }
    if (!addedLast.empty()) {
        const bool ended = out.empty() || out.ends_with('\n') || out.ends_with('\r');
        if (!ended)
            out += newline;
        if (!lines.empty())
            out += newline;
        out += addedLast;
    }
    // As formatIni(): a key that opens with a mark, written first, gets one of the file's before it.
    if (!byteOrderMark && out.starts_with(kByteOrderMark))
        out.insert(0, kByteOrderMark);
    return out;
}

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
