// Renders the pulse log's picture to an image or an SVG file: drawn whole in
// memory first, then written beside the file and renamed over it, so that a
// failure or a stop part way leaves what was there.
#include <algorithm>

#include <QBuffer>
#include <QSvgGenerator>

#include "report/ReportPicture.h"
#include "text/ErrorName.h"

namespace ostrel::report {
namespace {

// The case is ignored, so "day.PNG" counts as ".png". The refusal and the choice of format both
// ask here, so they agree on what a name means.
bool endsWith(const std::string& text, const char* suffix) {
    const QString name = QString::fromStdString(text);
    return name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

QByteArray svgBytes(const ReportPicture& picture, const QSize& size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    // The view box equals the size, so one drawing unit is one pixel and the layout's coordinates
    // hold unchanged.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(QStringLiteral("Ostrel pulse log"));
    // The generator writes the title and the description as they are, unescaped.
    generator.setDescription(xmlCharacters(picture.sources).toHtmlEscaped());
    {
        // The inner block ends the painter before the bytes are returned: QSvgGenerator completes
        // its document only when painting ends, so returning with the painter still active would
        // lose output.
        QPainter painter(&generator);
        drawPulseReport(painter, QSizeF(size), picture);
    }
    return bytes;
}

QByteArray pngBytes(const ReportPicture& picture, const QSize& size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding gives empty bytes, which writePulseReport reports as a picture that could
    // not be drawn.
    if (!pulseReportImage(size, picture).save(&buffer, "PNG"))
        return {};
    return bytes;
}

}  // namespace

QImage pulseReportImage(const QSize& size, const ReportPicture& picture) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawPulseReport(painter, QSizeF(size), picture);
    return image;
}

// Returns the reason the path may not be written, or nothing if it may. The name is checked before
// the file system is asked.
std::optional<std::string> outputRefusal(os::WholeFiles& files, const std::string& path,
                                         const std::vector<os::FileIdentity>& inputs) {
    if (!endsWith(path, ".png") && !endsWith(path, ".svg"))
        return path + ": the picture's name must end in .png or .svg.";
    const os::PathTarget there = files.lookUp(path);
    switch (there.kind) {
        case os::PathTarget::Kind::Missing:
            // A file that does not exist yet cannot be one of the inputs, so the identity check
            // below is not needed.
            return std::nullopt;
        case os::PathTarget::Kind::Failed:
            return path + ": " + there.what;
        case os::PathTarget::Kind::Other:
            return path + ": is " + there.what + ", not a regular file; a picture replaces only a regular file.";
        case os::PathTarget::Kind::Regular:
            break;
    }
    // The match is on the identity that the lookup found, not on the path's spelling.
    if (std::find(inputs.begin(), inputs.end(), there.identity) != inputs.end())
        return path + ": is one of the pulse log's files read; a picture never replaces its input.";
    return std::nullopt;
}

// Any name not ending in .svg gets PNG bytes, so the ending must already have passed
// outputRefusal.
std::string pulseReportBytes(const std::string& path, const ReportPicture& picture) {
    const QSize size(kReportWidthPx, kReportHeightPx);
    return (endsWith(path, ".svg") ? svgBytes(picture, size) : pngBytes(picture, size)).toStdString();
}

std::optional<std::string> writePulseReport(os::WholeFiles& files, const std::string& path, const std::string& bytes,
                                            const std::vector<os::FileIdentity>& inputs) {
    // Checked again even after savePulseReport's own check, because what stands at the path can
    // change while the picture is drawn.
    if (auto refusal = outputRefusal(files, path, inputs))
        return refusal;
    if (bytes.empty())
        return path + ": the picture could not be drawn.";
    // A symbolic link stays a link: the file it names is replaced.
    if (const int error = files.save(files.replacementTarget(path), bytes); error != 0)
        return path + ": " + text::errnoText(error);
    return std::nullopt;
}

std::optional<std::string> savePulseReport(os::WholeFiles& files, const std::string& path,
                                           const ReportPicture& picture) {
    // Refusing first spares drawing a picture that could not be written.
    if (auto refusal = outputRefusal(files, path, picture.inputs))
        return refusal;
    return writePulseReport(files, path, pulseReportBytes(path, picture), picture.inputs);
}

}  // namespace ostrel::report
