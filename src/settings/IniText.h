// The text of an INI file: read line by line, so that a damaged line costs only itself,
// and written in the quoting and escapes that QSettings reads and writes.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ostrel::settings {

// Section name -> key -> value, names exactly as they stand in the file. Keys above the
// first section header are in section "".
using IniValues = std::map<std::string, std::map<std::string, std::string>>;

struct ParsedIni {
    IniValues values;
    // Something in the text that no writer of the file puts there: a NUL byte, bytes
    // that are not UTF-8, control characters, a line that is neither a [section], a
    // key=value pair nor a comment, a section without "]", a quote left open.
    bool damaged = false;
};

// Reads every line that can be read; values as decodeIniValue() reads them. Lines that
// start with ';' or '#' are comments. A later line wins over an earlier one with the
// same section and key.
ParsedIni parseIni(std::string_view text);

// `text`, a file that parseIni() reads as not damaged, with each of `changes` set and
// every other byte as it was: comments, blank lines, order, spelling and line ends.
// A key already there has the value on its last line replaced, keeping the line's
// key, spaces and comment, and only where the value differs; a new key goes after
// the last line of its section, a new section at the end, after a blank line.
std::string editIni(std::string_view text, const IniValues& changes);

// The whole file: sections and keys in byte order, one blank line between sections,
// each value escaped and quoted so that parseIni() gives it back exactly.
std::string formatIni(const IniValues& values);

}  // namespace ostrel::settings
