// One value of an INI file, decoded and encoded as QSettings does.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::settings {

struct DecodedIniValue {
    std::string text;
    bool quoteLeftOpen = false;  // the line ended inside quotes
    // Where the comment after the value starts in the text given, at its ';'; npos for none.
    std::size_t commentAt = std::string_view::npos;
};

// The text after '=' on one line: spaces around an unquoted value are dropped;
// "quoted" text is kept exactly; backslash escapes (\n, \t, \", \\, \xHH, \0 ...) are
// decoded; a ';' outside quotes starts a comment; unquoted commas separate list items,
// whose text is joined back with plain commas; a leading "@@" stands for "@".
DecodedIniValue decodeIniValue(std::string_view raw);

// The value as it is written after '=': control characters escaped (a hexadecimal digit
// right after a numeric escape is escaped too, so that it cannot extend it), quotes
// around a value that holds ';', ',' or '=' or starts or ends with a space, and a
// leading '@' doubled.
std::string encodeIniValue(std::string_view value);

// The blanks that surround keys and values: space and tab.
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace ostrel::settings
