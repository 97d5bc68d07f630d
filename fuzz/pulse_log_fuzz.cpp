// The pulse log's reader against any bytes: it never fails, a refused text
// gives no rows, each row it takes is written by the writer's columns into a
// line that reads back the same, and the figures of what it read stay within
// their types (the sanitizers check the arithmetic).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/PulseLogFormat.h"
#include "report/PulseFigures.h"
#include "report/PulseLogRows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const report::LogRead read = report::readPulseLog(text, "fuzz.csv");
    if (read.refusal && !read.rows.empty())
        std::abort();
    const report::PulseFigures figures = report::pulseFigures(report::joinPeriod({read}, std::nullopt, std::nullopt));
    if (figures.skippedRows != read.skippedRows)
        std::abort();

    // Each line the columns take, written again, is a fixed point: its values read back unchanged.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (const std::optional<formats::PulseLogRecord> record =
                formats::readPulseLogText(text.substr(start, end - start))) {
            const std::string written = formats::pulseLogText(*record);
            const std::optional<formats::PulseLogRecord> back = formats::readPulseLogText(written);
            if (!back || formats::pulseLogText(*back) != written)
                std::abort();
        }
        start = end + 1;
    }
    return 0;
}
