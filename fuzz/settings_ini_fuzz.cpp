// The settings decoder against any bytes: it never fails, and what it reads is
// written so that reading the written text gives the same values, undamaged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/IniText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel::settings;
    const ParsedIni parsed = parseIni(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string written = formatIni(parsed.values);
    const ParsedIni reread = parseIni(written);
    if (reread.damaged || reread.values != parsed.values)
        std::abort();
    // The written form is a fixed point: writing it again changes nothing.
    if (formatIni(reread.values) != written)
        std::abort();
    return 0;
}
