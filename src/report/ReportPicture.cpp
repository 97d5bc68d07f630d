// Draws the header, the time chart with its legend, and the histograms. Pulses
// that land on the same pixel with the same mark are drawn once, so that a day
// of 172,800 pulses stays a small SVG.
#include "report/ReportPicture.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include <QPaintEngine>
#include <QPainterPath>

#include "os/DurationText.h"
#include "os/UtcText.h"
#include "status/PulseMinute.h"

namespace ostrel::report {
namespace {

const QColor kInk(0x20, 0x20, 0x20);
const QColor kEdgeColour(0x1a, 0x3f, 0x8f);        // dark blue: black on grey paper
const QColor kPreTriggerColour(0xa8, 0x4a, 0x00);  // dark orange: mid grey on grey paper
const QColor kTrouble(0xb0, 0x10, 0x20);
const QColor kGrid(0xd8, 0xd8, 0xd8);
constexpr double kMarkRadius = 2.4;
constexpr std::int64_t kScaleLinesNs[] = {100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 50'000'000};
constexpr int kHistogramBins = 70;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

enum class Mark { EdgeCompletion, EdgeEntry, PreTriggerCompletion, PreTriggerEntry };

QString text(const std::string& value) { return QString::fromStdString(value); }

// Edge a circle, pre-trigger a triangle; filled for the call's completion, hollow
// for its entry. In an SVG all of one kind are one path, one element for them all;
// on an image each is filled on its own, which the raster engine does far faster
// than one path of thousands of overlapping parts.
void drawMarks(QPainter& painter, Mark mark, const std::vector<QPointF>& points) {
    const bool edge = mark == Mark::EdgeCompletion || mark == Mark::EdgeEntry;
    const bool filled = mark == Mark::EdgeCompletion || mark == Mark::PreTriggerCompletion;
    const QColor colour = edge ? kEdgeColour : kPreTriggerColour;
    painter.setPen(QPen(colour, 1.1));
    painter.setBrush(filled ? QBrush(colour) : QBrush(Qt::white));
    const double r = kMarkRadius + 0.6;
    const auto triangle = [r](const QPointF& at) {
        return QPolygonF({at + QPointF(0, -r), at + QPointF(r, r * 0.8), at + QPointF(-r, r * 0.8)});
    };
    if (painter.paintEngine()->type() != QPaintEngine::SVG) {
        for (const QPointF& at : points) {
            if (edge)
                painter.drawEllipse(at, kMarkRadius, kMarkRadius);
            else
                painter.drawPolygon(triangle(at));
        }
        return;
    }
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QPointF& at : points) {
        if (edge) {
            path.addEllipse(at, kMarkRadius, kMarkRadius);
        } else {
            path.addPolygon(triangle(at));
            path.closeSubpath();
        }
    }
    painter.drawPath(path);
}

void drawCross(QPainter& painter, const QPointF& at, double r) {
    painter.drawLine(at + QPointF(-r, -r), at + QPointF(r, r));
    painter.drawLine(at + QPointF(-r, r), at + QPointF(r, -r));
}

void drawFailed(QPainter& painter, const QPointF& at, double r) {
    painter.setBrush(kTrouble);
    painter.drawRect(QRectF(at - QPointF(r * 0.7, r), QSizeF(r * 1.4, r * 2)));
}

void drawHeld(QPainter& painter, const QPointF& at, double r) {
    painter.setBrush(Qt::white);
    const QPointF diamond[] = {at + QPointF(0, -r), at + QPointF(r, 0), at + QPointF(0, r), at + QPointF(-r, 0)};
    painter.drawPolygon(diamond, 4);
}

QString scaleLabel(std::int64_t ns) {
    if (ns < 1'000)
        return QStringLiteral("0.1 µs");
    if (ns < 1'000'000)
        return QStringLiteral("%1 µs").arg(ns / 1'000);
    return QStringLiteral("%1 ms").arg(ns / 1'000'000);
}

std::string timeOfDay(const os::UtcSample& at, bool withSeconds) {
    char buffer[16];
    if (withSeconds)
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", at.hour(), at.minute(), at.second());
    else
        std::snprintf(buffer, sizeof buffer, "%02d:%02d", at.hour(), at.minute());
    return buffer;
}

std::string kindLine(const char* name, const KindFigures& figures) {
    std::string line = std::string(name) + ": " + std::to_string(figures.count) + " sent";
    if (figures.maxNs) {
        line += "   p50 " + durationText(*figures.p50Ns) + "   p99 " + durationText(*figures.p99Ns) + "   p99.9 " +
                durationText(*figures.p999Ns) + "   max " + durationText(*figures.maxNs);
    }
    return line + "   " + std::to_string(figures.missed) + " missed";
}

void drawHeader(QPainter& painter, const QRectF& area, const ReportPicture& picture) {
    const PulseFigures& figures = picture.figures;
    QFont title = painter.font();
    title.setPixelSize(std::max(14, static_cast<int>(area.height() / 5)));
    title.setBold(true);
    QFont body = painter.font();
    body.setPixelSize(std::max(11, static_cast<int>(area.height() / 8.5)));
    painter.setPen(kInk);
    painter.setFont(title);
    // "2026-12-15 08:30:01": the log's timestamp to the second, with a space for the "T".
    const auto when = [](const os::UtcSample& at) {
        std::string text = os::utcTimestampText(at).substr(0, 19);
        text[10] = ' ';
        return text;
    };
    const std::string period = when(picture.span.start) + " to " + when(picture.span.end) + " UTC";
    const double line = QFontMetricsF(body).lineSpacing();
    double y = area.top() + QFontMetricsF(title).ascent();
    painter.drawText(QPointF(area.left(), y), QStringLiteral("Pulse log, ") + text(period));
    painter.setFont(body);
    y += line * 1.3;
    painter.drawText(QPointF(area.left(), y),
                     QStringLiteral("Host %1   %2").arg(text(picture.host), text(picture.sources)));
    y += line;
    painter.drawText(QPointF(area.left(), y), text(kindLine("Edge", figures.edge)));
    y += line;
    painter.drawText(QPointF(area.left(), y), text(kindLine("Pre-trigger", figures.preTrigger)));
    y += line;
    painter.drawText(QPointF(area.left(), y),
                     QStringLiteral("%1 failed DTR calls   port lost: %2   %3 held edges   %4 unreadable rows "
                                    "skipped   lateness of the call's completion in %5 pulses, of its entry in %6")
                         .arg(figures.failed)
                         .arg(figures.portLost)
                         .arg(figures.held)
                         .arg(figures.skippedRows)
                         .arg(figures.completionRows)
                         .arg(figures.entryRows));
}

// A tick every step that leaves at most `most` of them; steps of whole minutes and hours.
std::int64_t tickStepSeconds(std::int64_t spanSeconds, int most) {
    for (const std::int64_t step : {1, 5, 10, 30, 60, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400}) {
        if (spanSeconds / step <= most)
            return step;
    }
    return 86400 * ((spanSeconds / 86400) / most + 1);
}

void drawTimeAxis(QPainter& painter, const QRectF& plot, const ReportSpan& span) {
    const std::int64_t spanSeconds = std::max<std::int64_t>(1, span.end.seconds - span.start.seconds);
    const std::int64_t step = tickStepSeconds(spanSeconds, 12);
    const QFontMetricsF metrics(painter.font());
    for (std::int64_t s = (span.start.seconds + step - 1) / step * step; s <= span.end.seconds; s += step) {
        const os::UtcSample at{s, 0};
        const double x = timeX(at, span, plot);
        painter.setPen(kGrid);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(kInk);
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
        QString label = text(timeOfDay(at, step < 60));
        if (at.hour() == 0 && at.minute() == 0 && at.second() == 0)
            label = text(os::utcDateText(at));  // a day boundary names the new day
        painter.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2, plot.bottom() + 6 + metrics.ascent()),
                         label);
    }
    const QString title = QStringLiteral("Time of the pulse (UTC)");
    painter.drawText(QPointF(plot.center().x() - metrics.horizontalAdvance(title) / 2,
                             plot.bottom() + 8 + metrics.lineSpacing() + metrics.ascent()),
                     title);
}

void drawLatenessAxis(QPainter& painter, const QRectF& plot, const QString& title) {
    const QFontMetricsF metrics(painter.font());
    for (const std::int64_t ns : kScaleLinesNs) {
        const double y = latenessY(ns, plot);
        painter.setPen(kGrid);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(kInk);
        const QString label = scaleLabel(ns);
        painter.drawText(QPointF(plot.left() - 6 - metrics.horizontalAdvance(label), y + metrics.ascent() / 2 - 1),
                         label);
    }
    const double lateY = latenessY(std::chrono::nanoseconds(status::PulseMinute::kLatePulse).count(), plot);
    painter.setPen(QPen(kTrouble, 1.2, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), lateY), QPointF(plot.right(), lateY));
    painter.save();
    painter.setPen(kInk);
    painter.translate(plot.left() - 62, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QPointF(-metrics.horizontalAdvance(title) / 2, 0), title);
    painter.restore();
}

// Hatched from each loss of the port to its return (or the end of the period);
// `lines`: the lines at the loss and the return instead, drawn over the marks.
void drawPortLosses(QPainter& painter, const ReportPicture& picture, const ReportLayout& layout, bool lines) {
    const QRectF& plot = layout.timePlot;
    bool lost = false;
    double lostX = 0;
    const auto band = [&](double fromX, double toX) {
        if (!lines) {
            painter.fillRect(QRectF(fromX, plot.top(), std::max(2.0, toX - fromX), plot.height()),
                             QBrush(QColor(0x70, 0x70, 0x70), Qt::BDiagPattern));
            return;
        }
        painter.setPen(QPen(kTrouble, 2));
        painter.drawLine(QPointF(fromX, layout.missedRow.top()), QPointF(fromX, plot.bottom()));
    };
    for (const LogRow& row : picture.period.rows) {
        const double x = timeX(row.at, picture.span, plot);
        if (row.kind == RowKind::PortLost && !lost) {
            lost = true;
            lostX = x;
        }
        if (row.kind == RowKind::PortBack && lost) {
            band(lostX, x);
            if (lines) {
                painter.setPen(QPen(kInk, 1.5, Qt::DashLine));
                painter.drawLine(QPointF(x, layout.missedRow.top()), QPointF(x, plot.bottom()));
            }
            lost = false;
        }
    }
    if (lost)
        band(lostX, plot.right());
}

void drawTimeChart(QPainter& painter, const ReportLayout& layout, const ReportPicture& picture) {
    const QRectF& plot = layout.timePlot;
    painter.setPen(kInk);
    painter.setBrush(Qt::NoBrush);
    const QFontMetricsF metrics(painter.font());
    for (const auto& [row, label] : {std::pair{layout.missedRow, "missed"}, std::pair{layout.failedRow, "failed"},
                                     std::pair{layout.heldRow, "held"}}) {
        painter.setPen(kGrid);
        painter.drawLine(QPointF(row.left(), row.bottom()), QPointF(row.right(), row.bottom()));
        painter.setPen(kInk);
        const QString name = QString::fromLatin1(label);
        painter.drawText(
            QPointF(row.left() - 6 - metrics.horizontalAdvance(name), row.center().y() + metrics.ascent() / 2 - 1),
            name);
    }
    drawLatenessAxis(painter, plot, QStringLiteral("Lateness, either side of the target (log)"));
    drawTimeAxis(painter, plot, picture.span);
    drawPortLosses(painter, picture, layout, false);

    // Each style's marks gathered first and drawn together: one pen and brush
    // each, which keeps an SVG to one group per style.
    constexpr int kStyles = 7;  // the four pulse marks, then failed, missed, held
    constexpr int kFailedStyle = 4, kMissedStyle = 5, kHeldStyle = 6;
    std::array<std::vector<QPointF>, kStyles> points;
    std::unordered_set<std::uint64_t> taken;
    const auto add = [&](int style, double x, double y) {
        // Marks 2 px apart or less look the same: one of them is enough.
        const auto key = (static_cast<std::uint64_t>(std::lround(x / 2)) << 32) |
                         (static_cast<std::uint64_t>(std::lround(y / 2) & 0xFFFFFFF) << 4) |
                         static_cast<std::uint64_t>(style);
        if (taken.insert(key).second)
            points[static_cast<std::size_t>(style)].emplace_back(x, y);
    };
    for (const LogRow& row : picture.period.rows) {
        const double x = timeX(row.at, picture.span, plot);
        switch (row.kind) {
            case RowKind::Edge:
            case RowKind::PreTrigger: {
                if (row.failed) {
                    add(kFailedStyle, x, layout.failedRow.center().y());
                    break;
                }
                const bool edge = row.kind == RowKind::Edge;
                const Mark mark = edge ? (row.ofCompletion ? Mark::EdgeCompletion : Mark::EdgeEntry)
                                       : (row.ofCompletion ? Mark::PreTriggerCompletion : Mark::PreTriggerEntry);
                add(static_cast<int>(mark), x, latenessY(row.latenessNs, plot));
                break;
            }
            case RowKind::MissedEdge:
            case RowKind::MissedPreTrigger:
                add(kMissedStyle, x, layout.missedRow.center().y());
                break;
            case RowKind::HeldEdge:
                add(kHeldStyle, x, layout.heldRow.center().y());
                break;
            case RowKind::PortLost:
            case RowKind::Reopen:
            case RowKind::PortBack:
            case RowKind::HeldPreTrigger:
            case RowKind::Done:
            case RowKind::Message:
                break;
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The edges last: they are what the equipment triggers on, so they stay in sight.
    for (const Mark mark : {Mark::PreTriggerEntry, Mark::PreTriggerCompletion, Mark::EdgeEntry, Mark::EdgeCompletion})
        drawMarks(painter, mark, points[static_cast<std::size_t>(mark)]);
    painter.setPen(QPen(kTrouble, 1));
    for (const QPointF& at : points[kFailedStyle])
        drawFailed(painter, at, layout.failedRow.height() * 0.35);
    painter.setPen(QPen(kTrouble, 1.6));
    for (const QPointF& at : points[kMissedStyle])
        drawCross(painter, at, layout.missedRow.height() * 0.3);
    painter.setPen(QPen(kInk, 1.2));
    for (const QPointF& at : points[kHeldStyle])
        drawHeld(painter, at, layout.heldRow.height() * 0.35);
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawPortLosses(painter, picture, layout, true);
    painter.setPen(kInk);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
}

void drawLegend(QPainter& painter, const QRectF& area) {
    const QFontMetricsF metrics(painter.font());
    const double line = metrics.lineSpacing() * 1.5;
    double y = area.top() + line / 2;
    const double x = area.left() + 12;
    const auto label = [&](const QString& words) {
        painter.setPen(kInk);
        painter.drawText(QPointF(x + 18, y + metrics.ascent() / 2 - 1), words);
        y += line;
    };
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& [mark, words] :
         {std::pair{Mark::EdgeCompletion, "edge, call's completion"}, std::pair{Mark::EdgeEntry, "edge, call's entry"},
          std::pair{Mark::PreTriggerCompletion, "pre-trigger, completion"},
          std::pair{Mark::PreTriggerEntry, "pre-trigger, entry"}}) {
        drawMarks(painter, mark, {QPointF(x, y)});
        label(QString::fromUtf8(words));
    }
    painter.setPen(QPen(kTrouble, 1.6));
    drawCross(painter, QPointF(x, y), 4);
    label(QStringLiteral("missed (top row)"));
    painter.setPen(QPen(kTrouble, 1));
    drawFailed(painter, QPointF(x, y), 5);
    label(QStringLiteral("DTR call failed"));
    painter.setPen(QPen(kInk, 1.2));
    drawHeld(painter, QPointF(x, y), 5);
    label(QStringLiteral("edge held"));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(x - 6, y - 6, 12, 12), QBrush(QColor(0x70, 0x70, 0x70), Qt::BDiagPattern));
    painter.setPen(QPen(kTrouble, 2));
    painter.drawLine(QPointF(x - 6, y - 7), QPointF(x - 6, y + 7));
    label(QStringLiteral("port lost"));
    painter.setPen(QPen(kInk, 1.5, Qt::DashLine));
    painter.drawLine(QPointF(x, y - 7), QPointF(x, y + 7));
    label(QStringLiteral("port back"));
    painter.setPen(QPen(kTrouble, 1.2, Qt::DashLine));
    painter.drawLine(QPointF(x - 8, y), QPointF(x + 8, y));
    label(QStringLiteral("1 ms: late beyond it"));
}

void drawHistogram(QPainter& painter, const QRectF& plot, const char* title, RowKind kind, const KindFigures& figures,
                   const PulsePeriod& period) {
    std::array<std::int64_t, kHistogramBins> bins{};
    for (const LogRow& row : period.rows) {
        if (row.kind != kind || row.failed)
            continue;
        const int bin =
            std::min(kHistogramBins - 1, static_cast<int>(status::latenessLevel(row.latenessNs) * kHistogramBins));
        ++bins[static_cast<std::size_t>(bin)];
    }
    const std::int64_t most = std::max<std::int64_t>(1, *std::max_element(bins.begin(), bins.end()));
    // Counts on a log scale too: one pulse in a day must show beside 80,000.
    const double top = std::log10(static_cast<double>(most) + 1);
    const QFontMetricsF metrics(painter.font());
    painter.setPen(kInk);
    painter.drawText(
        QPointF(plot.left(), plot.top() - metrics.descent() - 4),
        QStringLiteral("%1: pulses per lateness (log), %2 sent").arg(QString::fromLatin1(title)).arg(figures.count));
    for (const std::int64_t ns : kScaleLinesNs) {
        const double x = plot.left() + status::latenessLevel(ns) * plot.width();
        painter.setPen(kGrid);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(kInk);
        const QString label = scaleLabel(ns);
        painter.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2, plot.bottom() + 4 + metrics.ascent()),
                         label);
    }
    const QString axis = QStringLiteral("Lateness, either side of the target (log)");
    painter.drawText(QPointF(plot.center().x() - metrics.horizontalAdvance(axis) / 2,
                             plot.bottom() + 6 + metrics.lineSpacing() + metrics.ascent()),
                     axis);
    for (std::int64_t count = 1; count <= most; count *= 10) {
        const double y = plot.bottom() - std::log10(static_cast<double>(count) + 1) / top * plot.height();
        const QString label = QString::number(count);
        painter.drawText(QPointF(plot.left() - 6 - metrics.horizontalAdvance(label), y + metrics.ascent() / 2 - 1),
                         label);
        painter.setPen(kGrid);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(kInk);
    }
    const QColor colour = kind == RowKind::Edge ? kEdgeColour : kPreTriggerColour;
    const double binWidth = plot.width() / kHistogramBins;
    for (int i = 0; i < kHistogramBins; ++i) {
        if (bins[static_cast<std::size_t>(i)] == 0)
            continue;
        const double height =
            std::log10(static_cast<double>(bins[static_cast<std::size_t>(i)]) + 1) / top * plot.height();
        painter.fillRect(QRectF(plot.left() + i * binWidth, plot.bottom() - height, binWidth - 1, height), colour);
    }
    if (figures.maxNs) {
        const std::pair<const char*, std::int64_t> marks[] = {
            {"p50", *figures.p50Ns}, {"p99", *figures.p99Ns}, {"p99.9", *figures.p999Ns}, {"max", *figures.maxNs}};
        const Qt::PenStyle styles[] = {Qt::DashLine, Qt::DashDotLine, Qt::DotLine, Qt::SolidLine};
        for (int i = 0; i < 4; ++i) {
            const double x = plot.left() + status::latenessLevel(marks[i].second) * plot.width();
            painter.setPen(QPen(kInk, 1.5, styles[i]));
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            // Staggered, so that labels of close values do not cover each other.
            const QString label =
                QStringLiteral("%1 %2").arg(QString::fromLatin1(marks[i].first), text(durationText(marks[i].second)));
            const double labelX = std::min(x + 3, plot.right() - metrics.horizontalAdvance(label));
            painter.fillRect(QRectF(labelX, plot.top() + 2 + i * metrics.lineSpacing(),
                                    metrics.horizontalAdvance(label), metrics.lineSpacing()),
                             Qt::white);
            painter.drawText(QPointF(labelX, plot.top() + 2 + i * metrics.lineSpacing() + metrics.ascent()), label);
        }
    }
    painter.setPen(kInk);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
}

}  // namespace

std::string durationText(std::int64_t ns) {
    const std::int64_t magnitude = ns < 0 ? -ns : ns;
    return magnitude < 1'000'000 ? os::microsecondsText(ns, 1) : os::millisecondsText(ns, 2);
}

ReportPicture reportPicture(PulsePeriod period, const std::optional<os::UtcSample>& from,
                            const std::optional<os::UtcSample>& to) {
    ReportPicture picture;
    picture.figures = pulseFigures(period);
    const os::UtcSample first = picture.figures.from.value_or(os::UtcSample{});
    const os::UtcSample last = picture.figures.to.value_or(first);
    picture.span.start = from ? *from : os::UtcSample{first.seconds, 0};
    picture.span.end = to ? *to : os::UtcSample{last.seconds + 1, 0};
    if (picture.span.end.totalNanoseconds() <= picture.span.start.totalNanoseconds())
        picture.span.end = os::UtcSample::fromNanoseconds(picture.span.start.totalNanoseconds() + kNsPerSecond);
    picture.period = std::move(period);
    return picture;
}

void drawPulseReport(QPainter& painter, const QSizeF& size, const ReportPicture& picture) {
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    const ReportLayout layout = reportLayout(size);
    QFont font = painter.font();
    font.setPixelSize(std::max(10, static_cast<int>(size.height() / 70)));
    painter.setFont(font);
    drawHeader(painter, layout.header, picture);
    drawTimeChart(painter, layout, picture);
    drawLegend(painter, layout.legend);
    drawHistogram(painter, layout.edgeHistogram, "Edge", RowKind::Edge, picture.figures.edge, picture.period);
    drawHistogram(painter, layout.preTriggerHistogram, "Pre-trigger", RowKind::PreTrigger, picture.figures.preTrigger,
                  picture.period);
}

}  // namespace ostrel::report
