// Renders the pulse log's picture to an image or an SVG file.
#include <QFile>
#include <QSvgGenerator>

#include "report/ReportPicture.h"

namespace ostrel::report {

// Draws the picture with drawPulseReport, onto pixels here or onto an SVG generator in
// savePulseReport. The latter chooses the format from the file name, opens the file itself, and
// returns nullopt on success or the path with a reason.
QImage pulseReportImage(const QSize& size, const ReportPicture& picture) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawPulseReport(painter, QSizeF(size), picture);
    return image;
}

std::optional<std::string> savePulseReport(const std::string& path, const ReportPicture& picture) {
    const QString name = QString::fromStdString(path);
    const QSize size(kReportWidthPx, kReportHeightPx);
    if (name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        // The generator reports no write error: the file is opened here, where one shows.
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return path + ": " + file.errorString().toStdString();
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(QStringLiteral("Ostrel pulse log"));
        generator.setDescription(QString::fromStdString(picture.sources));
        {
            // The block ends the painter before the file is closed, because the generator
            // completes the SVG document only when painting ends.
            QPainter painter(&generator);
            drawPulseReport(painter, QSizeF(size), picture);
        }
        file.close();
        // Checked after close(), which flushes what is still buffered and can itself fail.
        if (file.error() != QFileDevice::NoError)
            return path + ": " + file.errorString().toStdString();
        return std::nullopt;
    }
    // Any name that does not end in ".svg" gets PNG data, even "log.jpg", since the format is
    // passed to save() explicitly.
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return path + ": " + file.errorString().toStdString();
    if (!pulseReportImage(size, picture).save(&file, "PNG"))
        return path + ": the PNG could not be written";
    file.close();
    if (file.error() != QFileDevice::NoError)
        return path + ": " + file.errorString().toStdString();
    return std::nullopt;
}

}  // namespace ostrel::report
