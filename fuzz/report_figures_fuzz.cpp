// The report's figures against any text the pulse log's reader takes: a period of
// rows of any time and lateness is ordered, counted and placed on the picture's
// span and scales without a sum past its type, and every place is on the chart.
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "report/PulseFigures.h"
#include "report/ReportLayout.h"
#include "report/ReportPicture.h"
#include "status/LatenessScale.h"
#include "text/DurationText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel::report;
    const LogRead day = readPulseLog(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.csv");
    const PulsePeriod period = joinPeriod({day}, {}, {});
    for (std::size_t i = 1; i < period.rows.size(); ++i) {
        const ostrel::os::UtcSample& a = period.rows[i - 1].at;
        const ostrel::os::UtcSample& b = period.rows[i].at;
        if (b.seconds < a.seconds || (b.seconds == a.seconds && b.nanoseconds < a.nanoseconds))
            std::abort();  // out of time order
    }
    const PulseFigures figures = pulseFigures(period);
    (void)figuresJson(figures);
    for (const auto& value : {figures.edge.p50Ns, figures.edge.maxNs, figures.preTrigger.p999Ns}) {
        if (value &&
            ostrel::text::durationText(std::chrono::nanoseconds{*value}, ostrel::text::DurationDetail::Figure).empty())
            std::abort();
    }
    const ReportPicture picture = reportPicture(period, {}, {});
    const QRectF plot(0, 0, 1000, 500);
    for (const LogRow& row : picture.period.rows) {
        const double x = timeX(row.at, picture.span, plot);
        const double y = latenessY(row.latenessNs, plot);
        if (!(x >= 0 && x <= 1000 && y >= 0 && y <= 500))
            std::abort();  // off the chart, or not a number
    }
    return 0;
}
