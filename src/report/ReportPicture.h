// The pulse log drawn as one picture, with Qt's painter on any paint device (an
// image, an SVG generator, a widget): readable printed in black and white, so
// every kind has its own shape and colour is never the only difference.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "os/WholeFiles.h"
#include "report/PulseFigures.h"
#include "report/ReportLayout.h"

namespace ostrel::report {

struct ReportPicture {
    PulsePeriod period;
    PulseFigures figures;
    ReportSpan span;
    std::string host;     // the machine that draws it
    std::string sources;  // the files it was read from, as the header names them
    // The files it was read from, by identity: the picture is never written over one.
    std::vector<os::FileIdentity> inputs;
};

// The figures and the span of `period` over [from, to); a missing bound is the
// first row's second, or one second after the last row's.
ReportPicture reportPicture(PulsePeriod period, const std::optional<os::UtcSample>& from,
                            const std::optional<os::UtcSample>& to);

// A text of the picture and the rectangle it takes.
struct DrawnText {
    QString text;
    QRectF rect;
};

// Draws the whole picture in (0, 0, size) on `painter`, white paper first.
// @return every text drawn, where it went: none leaves the picture or meets another.
std::vector<DrawnText> drawPulseReport(QPainter& painter, const QSizeF& size, const ReportPicture& picture);

QImage pulseReportImage(const QSize& size, const ReportPicture& picture);

// Why `path` cannot take a picture drawn from `inputs`: its name ends in neither
// ".png" nor ".svg", something other than a regular file is there (a folder, a
// device, a FIFO, also behind a symbolic link), or it is one of the inputs under
// any name. @return empty when it can.
std::optional<std::string> outputRefusal(os::WholeFiles& files, const std::string& path,
                                         const std::vector<os::FileIdentity>& inputs);

// The picture drawn whole as the file `path` names it: an SVG when it ends in
// ".svg", else a PNG, at kReportWidthPx x kReportHeightPx. Empty when it could not be drawn.
std::string pulseReportBytes(const std::string& path, const ReportPicture& picture);

// Writes `bytes`, a picture drawn from `inputs`, to `path` after outputRefusal():
// beside the file, flushed to the disk and renamed over it, so that a failure
// leaves what was there. A symbolic link stays a link, the file it names replaced.
// @return empty, or why it could not be written.
std::optional<std::string> writePulseReport(os::WholeFiles& files, const std::string& path, const std::string& bytes,
                                            const std::vector<os::FileIdentity>& inputs);

// Both: the picture drawn for `path` and written there (refused before it is drawn).
std::optional<std::string> savePulseReport(os::WholeFiles& files, const std::string& path,
                                           const ReportPicture& picture);

// `value`, text from outside (a file's name, the host's), with each character that
// an XML document cannot hold, even escaped (control characters other than tab and
// line ends, U+FFFE, U+FFFF), shown as U+FFFD.
QString xmlCharacters(const std::string& value);

}  // namespace ostrel::report
