// Decoding and encoding of single INI values, compatible with the files QSettings writes.
#include "settings/IniValue.h"

#include <cstdint>
#include <vector>

namespace ostrel::settings {
namespace {

// One 16-bit unit makes one to three bytes: 0xE9 gives 0xC3 0xA9. Units are encoded one by one, so
// a surrogate pair written as two escapes becomes two U+FFFD, not one character.
void appendUtf8(std::string& out, char16_t unit) {
    std::uint32_t codePoint = unit;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
        codePoint = 0xFFFD;  // half of a pair cannot stand alone
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// The -1 does two jobs: it ends the run of digits in decodeIniValue(), and it tells
// encodeIniValue() that a character cannot extend a hexadecimal escape before it.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Zero can mean "no named escape" because none of these yields a NUL; \0 is read as an octal
// escape by the caller.
char namedEscape(char c) {
    switch (c) {
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'v':
            return '\v';
        case '"':
        case '?':
        case '\'':
        case '\\':
            return c;
        default:
            return 0;
    }
}

// The mask lets a caller pass a whole byte to get the digit of its low half.
char hexDigit(unsigned value) { return "0123456789abcdef"[value & 0xF]; }

// QSettings marks a text that itself starts with '@' by doubling the '@'.
std::string withoutAtMark(std::string item) {
    // One '@' goes, however many there are: "@@x" gives "@x", while "@x" stays as it is.
    if (item.starts_with("@@"))
        item.erase(0, 1);
    return item;
}

}  // namespace

DecodedIniValue decodeIniValue(std::string_view raw) {
    std::vector<std::string> items;
    std::string current;
    bool isList = false;
    bool inQuotes = false;
    bool currentIsQuoted = false;
    std::size_t chopLimit = 0;  // escaped and quoted text is never chopped
    std::size_t i = 0;
    std::size_t commentAt = std::string_view::npos;

    // Besides moving on, this raises chopLimit to the length so far, so that a later chop cannot
    // take blanks already in the item.
    const auto skipBlanks = [&] {
        while (i < raw.size() && isBlank(raw[i]))
            ++i;
        chopLimit = current.size();
    };
    const auto chopTrailingBlanks = [&] {
        while (current.size() > chopLimit && isBlank(current.back()))
            current.pop_back();
    };

    skipBlanks();
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\\') {
            // A backslash that ends the text has nothing to escape and is dropped.
            if (++i >= raw.size())
                break;
            const char escaped = raw[i++];
            if (const char named = namedEscape(escaped); named != 0) {
                current += named;
            } else if (escaped == 'x' || (escaped >= '0' && escaped <= '7')) {
                const bool hex = escaped == 'x';
                char16_t unit = hex ? 0 : static_cast<char16_t>(escaped - '0');
                bool any = !hex;
                while (i < raw.size()) {
                    const int digit =
                        hex ? hexDigitValue(raw[i]) : (raw[i] >= '0' && raw[i] <= '7' ? raw[i] - '0' : -1);
                    if (digit < 0)
                        break;
                    // There is no limit on the number of digits, and the unit keeps the low 16
                    // bits: \x12345 gives 0x2345. This is why encodeIniValue() has to escape a
                    // hexadecimal digit that follows a numeric escape.
                    unit = static_cast<char16_t>((unit << (hex ? 4 : 3)) + digit);
                    any = true;
                    ++i;
                }
                // An \x without a digit adds nothing; an octal escape already has its first digit.
                if (any)
                    appendUtf8(current, unit);
            } else {
                // Any other escaped character is dropped, as QSettings does: all of
                // its bytes, never only the first of a UTF-8 sequence.
                while (i < raw.size() && (static_cast<unsigned char>(raw[i]) & 0xC0) == 0x80)
                    ++i;
            }
            // A tab written as \t at the end of an unquoted item stays, while plain blanks after
            // it are still chopped.
            chopLimit = current.size();
        } else if (c == '"') {
            ++i;
            // One quote anywhere in an item turns chopping off for the whole item, until the next
            // comma: "a"b followed by a space keeps that space.
            currentIsQuoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
        } else if (c == ';' && !inQuotes) {
            commentAt = i;
            break;  // the rest of the line is a comment
        } else if (c == ',' && !inQuotes) {
            if (!currentIsQuoted)
                chopTrailingBlanks();
            isList = true;
            items.push_back(withoutAtMark(std::move(current)));
            // The string was moved from, so its content is unspecified until it is cleared.
            current.clear();
            currentIsQuoted = false;
            ++i;
            skipBlanks();
        } else {
            // Starting one past i takes the current character whatever it is, so the loop moves on
            // each time. Inside quotes ',' and ';' are plain text and do not end the run.
            std::size_t end = i + 1;
            while (end < raw.size() && raw[end] != '\\' && raw[end] != '"' &&
                   ((raw[end] != ',' && raw[end] != ';') || inQuotes))
                ++end;
            current.append(raw.substr(i, end - i));
            i = end;
        }
    }
    // No comma follows the last item, so its blanks are chopped here.
    if (!currentIsQuoted)
        chopTrailingBlanks();

    DecodedIniValue decoded;
    decoded.quoteLeftOpen = inQuotes;
    decoded.commentAt = commentAt;
    if (!isList) {
        decoded.text = withoutAtMark(std::move(current));
        return decoded;
    }
    // The item after the last comma counts even when empty, so "a," comes back as "a,". Blanks
    // after a comma are lost: "1, 2" is read as "1,2".
    items.push_back(withoutAtMark(std::move(current)));
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0)
            decoded.text += ',';
        decoded.text += items[k];
    }
    return decoded;
}

std::string encodeIniValue(std::string_view value) {
    std::string marked;
    marked.reserve(value.size() + 1);
    // Undone by withoutAtMark(): "@x" is written as "@@x".
    if (value.starts_with('@'))
        marked += '@';
    marked.append(value);
    std::string out;
    bool needsQuotes = false;
    bool escapeNextHexDigit = false;
    for (const char c : marked) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // The flag stays set after this escape, since it is numeric too: a NUL followed by "12" is
        // written \0\x31\x32. The first character that is no hexadecimal digit clears it.
        if (escapeNextHexDigit && hexDigitValue(c) >= 0) {
            out += "\\x";
            out += hexDigit(byte >> 4);
            out += hexDigit(byte);
            continue;
        }
        escapeNextHexDigit = false;
        switch (c) {
            case '\0':
                out += "\\0";
                escapeNextHexDigit = true;
                break;
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\v':
                out += "\\v";
                break;
            case '"':
            case '\\':
                out += '\\';
                out += c;
                break;
            default:
                if (byte <= 0x1F) {
                    out += "\\x";
                    // The decoder takes any number of digits, so byte 0x01 is written \x1 and byte
                    // 0x1B \x1b.
                    if (byte >= 0x10)
                        out += hexDigit(byte >> 4);
                    out += hexDigit(byte);
                    escapeNextHexDigit = true;
                } else {
                    // Bytes from 0x80 up also pass unchanged, which keeps UTF-8 text readable in
                    // the file.
                    out += c;
                }
        }
    }
    // Testing for a space is enough, because a tab at either end has become \t by now. An empty
    // value stays empty, without quotes.
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' ')))
        return '"' + out + '"';
    return out;
}

}  // namespace ostrel::settings
