// The pulse log drawn as one picture, with Qt's painter on any paint device (an
// image, an SVG generator, a widget): readable printed in black and white, so
// every kind has its own shape and colour is never the only difference.
#pragma once

#include <optional>
#include <string>

#include <QImage>
#include <QPainter>

#include "report/PulseFigures.h"
#include "report/ReportLayout.h"

namespace ostrel::report {

struct ReportPicture {
    PulsePeriod period;
    PulseFigures figures;
    ReportSpan span;
    std::string host;     // the machine that draws it
    std::string sources;  // the files it was read from, as the header names them
};

// The figures and the span of `period` over [from, to); a missing bound is the
// first row's second, or one second after the last row's.
ReportPicture reportPicture(PulsePeriod period, const std::optional<os::UtcSample>& from,
                            const std::optional<os::UtcSample>& to);

// Draws the whole picture in (0, 0, size) on `painter`, white paper first.
void drawPulseReport(QPainter& painter, const QSizeF& size, const ReportPicture& picture);

QImage pulseReportImage(const QSize& size, const ReportPicture& picture);

// Writes the picture to `path`: SVG when it ends in ".svg", else PNG, at
// kReportWidthPx x kReportHeightPx. @return empty, or why it could not be written.
std::optional<std::string> savePulseReport(const std::string& path, const ReportPicture& picture);

// A lateness in the picture's and the header's words: "2.3 µs", "1.25 ms", "-0.4 µs".
std::string durationText(std::int64_t ns);

}  // namespace ostrel::report
