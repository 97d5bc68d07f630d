// The settings decoder against any bytes: it never fails, and what it reads is
// written so that reading the written text gives the same values, undamaged.
// An undamaged text edited in place reads as itself with the changes over it,
// and an edit that changes no value leaves every byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/IniText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel::settings;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParsedIni parsed = parseIni(text);
    const std::string written = formatIni(parsed.values);
    const ParsedIni reread = parseIni(written);
    if (reread.damaged || reread.values != parsed.values)
        std::abort();
    // The written form is a fixed point: writing it again changes nothing.
    if (formatIni(reread.values) != written)
        std::abort();

    if (parsed.damaged)
        return 0;
    if (editIni(text, parsed.values) != text)
        std::abort();
    // Values from the text itself, so that the edits meet its keys: each moved
    // to another key of its section and to a section of its own.
    IniValues changes;
    for (const auto& [section, keys] : parsed.values) {
        std::string previous = "Port";
        for (const auto& [key, value] : keys) {
            changes[section][previous] = value + "\n;x";
            previous = key;
        }
        changes["Initial"][section.empty() ? "Top" : "Key"] = section;
    }
    changes[""]["Added"] = "1";
    IniValues expected = parsed.values;
    for (const auto& [section, keys] : changes)
        for (const auto& [key, value] : keys)
            expected[section][key] = value;
    const ParsedIni edited = parseIni(editIni(text, changes));
    if (edited.damaged || edited.values != expected)
        std::abort();
    return 0;
}
