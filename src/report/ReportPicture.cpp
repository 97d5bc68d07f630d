// Draws the header, the time chart with its legend, and the histograms. The
// chart's marks come gathered into its pixels (ChartMarks), so that what is
// drawn, and an SVG's size, is bounded by the picture's pixels and not by the rows.
#include "report/ReportPicture.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include <QPaintEngine>
#include <QPainterPath>

#include "report/ChartMarks.h"
#include "report/CountableTime.h"
#include "status/LatenessScale.h"
#include "status/PulseMinute.h"
#include "text/DurationText.h"
#include "text/UtcText.h"

namespace ostrel::report {
namespace {

const QColor kInk(0x20, 0x20, 0x20);
const QColor kEdgeColour(0x1a, 0x3f, 0x8f);        // dark blue: black on grey paper
const QColor kPreTriggerColour(0xa8, 0x4a, 0x00);  // dark orange: mid grey on grey paper
const QColor kEchoColour(0x1f, 0x6e, 0x2e);        // dark green, and a square of its own
const QColor kTrouble(0xb0, 0x10, 0x20);
const QColor kGrid(0xd8, 0xd8, 0xd8);
constexpr double kMarkRadius = 2.4;
// An odd number, so that the middle bin holds the pulses on time.
constexpr int kHistogramBins = 71;
constexpr double kGapPx = 4;  // the least room between two labels

QString text(const std::string& value) { return QString::fromStdString(value); }

// A lateness in the picture's and the header's words: "2.3 µs", "1.25 ms", "-0.4 µs".
std::string latenessText(std::int64_t ns) {
    return text::durationText(std::chrono::nanoseconds{ns}, text::DurationDetail::Figure);
}

// Every text of the picture goes through here: it keeps where each one went, and
// draws a label that may be left out (a tick's) only where it meets no other text
// and stays inside the picture.
class TextPlacer {
public:
    TextPlacer(QPainter& painter, const QSizeF& size) : painter_(painter), bounds_(QPointF(0, 0), size) {}

    // The rectangle `words` takes with its baseline starting at `at`, in the current face.
    QRectF rectOf(const QPointF& at, const QString& words) const {
        const QFontMetricsF metrics(painter_.font());
        return QRectF(at.x(), at.y() - metrics.ascent(), metrics.horizontalAdvance(words), metrics.height());
    }

    void draw(const QPointF& at, const QString& words) {
        painter_.drawText(at, words);
        texts_.push_back({words, painter_.transform().mapRect(rectOf(at, words))});
    }

    // Draws `words` centred on `centre` (its middle, vertically too) if there is room. @return whether drawn.
    bool drawIfFree(const QPointF& centre, const QString& words, Qt::Alignment align = Qt::AlignHCenter) {
        const QFontMetricsF metrics(painter_.font());
        const double width = metrics.horizontalAdvance(words);
        const double left = align & Qt::AlignRight ? centre.x() - width : centre.x() - width / 2;
        const QPointF at(left, centre.y() + (metrics.ascent() - metrics.descent()) / 2);
        const QRectF rect = painter_.transform().mapRect(rectOf(at, words));
        if (!bounds_.contains(rect))
            return false;
        for (const DrawnText& other : texts_) {
            if (rect.adjusted(-kGapPx, 0, kGapPx, 0).intersects(other.rect))
                return false;
        }
        draw(at, words);
        return true;
    }

    std::vector<DrawnText> take() { return std::move(texts_); }

private:
    QPainter& painter_;
    QRectF bounds_;
    std::vector<DrawnText> texts_;
};

// A line's label on the signed scale: "0" at the target, "+1 µs" late, "-1 ms" early.
QString scaleLabel(std::int64_t ns) {
    if (ns == 0)
        return QStringLiteral("0");
    const std::int64_t magnitude = ns < 0 ? -ns : ns;
    const QString sign = ns < 0 ? QStringLiteral("-") : QStringLiteral("+");
    if (magnitude < 1'000'000)
        return sign + QStringLiteral("%1 µs").arg(magnitude / 1'000);
    return sign + QStringLiteral("%1 ms").arg(magnitude / 1'000'000);
}

// The lines of the signed scale, the first ones first: they are labelled before
// the others take the room. The target, the late lines, the edges, then the decades.
std::vector<std::int64_t> scaleLines() {
    std::vector<std::int64_t> lines{0};
    const std::int64_t late = std::chrono::nanoseconds(status::PulseMinute::kLatePulse).count();
    for (const std::int64_t ns : {late, status::kLatenessScaleLinesNs[std::size(status::kLatenessScaleLinesNs) - 1]}) {
        lines.push_back(ns);
        lines.push_back(-ns);
    }
    for (const std::int64_t ns : status::kLatenessScaleLinesNs) {
        if (std::find(lines.begin(), lines.end(), ns) == lines.end()) {
            lines.push_back(ns);
            lines.push_back(-ns);
        }
    }
    return lines;
}

// Edge a circle, pre-trigger a triangle; filled for the call's completion, hollow
// for its entry; an echo a square; a run of them in one column is the shape drawn
// out from its top to its bottom. In an SVG all of one kind are one path, one
// element for them all; on an image each is filled on its own, which the raster
// engine does far faster than one path of thousands of overlapping parts.
void drawMarks(QPainter& painter, Mark mark, const std::vector<MarkRun>& runs) {
    const bool echo = mark == Mark::Echo;
    const bool edge = mark == Mark::EdgeCompletion || mark == Mark::EdgeEntry;
    const bool filled = mark == Mark::EdgeCompletion || mark == Mark::PreTriggerCompletion || echo;
    const QColor colour = echo ? kEchoColour : edge ? kEdgeColour : kPreTriggerColour;
    painter.setPen(QPen(colour, 1.1));
    painter.setBrush(filled ? QBrush(colour) : QBrush(Qt::white));
    const double r = kMarkRadius + 0.6;
    const auto triangle = [r](const MarkRun& run) {
        return QPolygonF({QPointF(run.x, run.top - r), QPointF(run.x + r, run.bottom + r * 0.8),
                          QPointF(run.x - r, run.bottom + r * 0.8)});
    };
    const auto capsule = [](const MarkRun& run) {
        return QRectF(run.x - kMarkRadius, run.top - kMarkRadius, 2 * kMarkRadius,
                      run.bottom - run.top + 2 * kMarkRadius);
    };
    if (painter.paintEngine()->type() != QPaintEngine::SVG) {
        for (const MarkRun& run : runs) {
            if (echo)
                painter.drawRect(capsule(run));
            else if (!edge)
                painter.drawPolygon(triangle(run));
            else if (run.top == run.bottom)
                painter.drawEllipse(QPointF(run.x, run.top), kMarkRadius, kMarkRadius);
            else
                painter.drawRoundedRect(capsule(run), kMarkRadius, kMarkRadius);
        }
        return;
    }
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const MarkRun& run : runs) {
        if (echo) {
            path.addRect(capsule(run));
        } else if (!edge) {
            path.addPolygon(triangle(run));
            path.closeSubpath();
        } else if (run.top == run.bottom) {
            path.addEllipse(QPointF(run.x, run.top), kMarkRadius, kMarkRadius);
        } else {
            path.addRoundedRect(capsule(run), kMarkRadius, kMarkRadius);
        }
    }
    painter.drawPath(path);
}

// The strip's marks along a row at `y`, each kind one path: a cross for a miss,
// a bar for a failed call, a diamond for a held edge; `r` is half their height.
void drawCrosses(QPainter& painter, const std::vector<double>& xs, double y, double r) {
    QPainterPath path;
    for (const double x : xs) {
        path.moveTo(x - r, y - r);
        path.lineTo(x + r, y + r);
        path.moveTo(x - r, y + r);
        path.lineTo(x + r, y - r);
    }
    painter.setPen(QPen(kTrouble, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void drawFailed(QPainter& painter, const std::vector<double>& xs, double y, double r) {
    QPainterPath path;
    for (const double x : xs)
        path.addRect(QRectF(x - r * 0.7, y - r, r * 1.4, r * 2));
    painter.setPen(QPen(kTrouble, 1));
    painter.setBrush(kTrouble);
    painter.drawPath(path);
}

void drawHeld(QPainter& painter, const std::vector<double>& xs, double y, double r) {
    QPainterPath path;
    for (const double x : xs) {
        path.addPolygon(QPolygonF({QPointF(x, y - r), QPointF(x + r, y), QPointF(x, y + r), QPointF(x - r, y)}));
        path.closeSubpath();
    }
    painter.setPen(QPen(kInk, 1.2));
    painter.setBrush(Qt::white);
    painter.drawPath(path);
}

// A pulse a loopback did not see: a hollow square on the strip's last row.
void drawNoEcho(QPainter& painter, const std::vector<double>& xs, double y, double r) {
    QPainterPath path;
    for (const double x : xs)
        path.addRect(QRectF(x - r, y - r, 2 * r, 2 * r));
    painter.setPen(QPen(kTrouble, 1.6));
    painter.setBrush(Qt::white);
    painter.drawPath(path);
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
        line += "   p50 " + latenessText(*figures.p50Ns) + "   p99 " + latenessText(*figures.p99Ns) + "   p99.9 " +
                latenessText(*figures.p999Ns) + "   max " + latenessText(*figures.maxNs);
    }
    return line + "   " + std::to_string(figures.missed) + " missed";
}

// A bound in the header's words, its magnitude rounded up: it must not claim more than it knows.
std::string boundText(std::int64_t ns) {
    return "\u00b1" + (ns < 1'000'000 ? text::microsecondsText(ns, 1, text::Rounding::Up)
                                      : text::millisecondsText(ns, 2, text::Rounding::Up));
}

// The pulses seen on the wire: their echoes after the target, the pulses not seen,
// and how far from UTC the edges can be.
std::string echoLine(const PulseFigures::Echo& echo) {
    if (echo.count == 0 && echo.noEcho == 0)
        return "On the wire: no loopback read in this period";
    std::string line = "On the wire: " + std::to_string(echo.count) + " echoed";
    if (echo.maxNs) {
        line += "   p50 " + latenessText(*echo.p50Ns) + "   p99 " + latenessText(*echo.p99Ns) + "   max " +
                latenessText(*echo.maxNs);
    }
    line += "   " + std::to_string(echo.noEcho) + " no-echo";
    if (echo.maxUtcBoundNs)
        line += "   UTC bound p50 " + boundText(*echo.p50UtcBoundNs) + ", max " + boundText(*echo.maxUtcBoundNs);
    return line;
}

void drawHeader(TextPlacer& texts, QPainter& painter, const ReportLayout& layout, const ReportPicture& picture) {
    const PulseFigures& figures = picture.figures;
    const QRectF& area = layout.header;
    painter.setPen(kInk);
    painter.setFont(layout.titleFont);
    // "2026-12-15 08:30:01": the log's timestamp to the second, with a space for the "T".
    const auto when = [](const os::UtcSample& at) {
        std::string text = text::utcTimestampText(at).substr(0, 19);
        text[10] = ' ';
        return text;
    };
    const std::string period = when(picture.span.start) + " to " + when(picture.span.end) + " UTC";
    const double line = lineStep(layout.bodyFont);
    double y = area.top() + QFontMetricsF(layout.titleFont).ascent();
    const auto fitted = [&](const QFont& font, const QString& words) {
        return QFontMetricsF(font).elidedText(words, Qt::ElideMiddle, area.width());
    };
    texts.draw(QPointF(area.left(), y), fitted(layout.titleFont, QStringLiteral("Pulse log, ") + text(period)));
    painter.setFont(layout.bodyFont);
    y += line * 1.3;
    const QString lines[] = {
        QStringLiteral("Host %1   %2").arg(xmlCharacters(picture.host), xmlCharacters(picture.sources)),
        text(kindLine("Edge", figures.edge)),
        text(kindLine("Pre-trigger", figures.preTrigger)),
        QStringLiteral("%1 failed pulse calls   port lost: %2   %3 held edges   %4 unreadable rows skipped")
            .arg(figures.failed)
            .arg(figures.portLost)
            .arg(figures.held)
            .arg(figures.skippedRows),
        QStringLiteral("Lateness of the call's completion in %1 pulses, of its entry in %2")
            .arg(figures.completionRows)
            .arg(figures.entryRows),
        text(echoLine(figures.echo))};
    for (const QString& words : lines) {
        texts.draw(QPointF(area.left(), y), fitted(layout.bodyFont, words));
        y += line;
    }
}

// A tick every step that leaves at most `most` of them; steps of whole minutes and hours.
std::int64_t tickStepSeconds(std::int64_t spanSeconds, int most) {
    // The first step that fits is taken, so the list must stay in ascending order. With `most` at
    // 12, an hour gives 3600 / 300 = 12 and a tick every 5 minutes; a day gives 86400 / 7200 = 12
    // and a tick every 2 hours.
    for (const std::int64_t step : {1, 5, 10, 30, 60, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400}) {
        if (spanSeconds / step <= most)
            return step;
    }
    // Reached when even daily ticks are too many. The step is then whole days: 30 days with `most`
    // at 12 give 30 / 12 + 1 = 3, a tick every third day.
    return 86400 * ((spanSeconds / 86400) / most + 1);
}

void drawTimeAxis(TextPlacer& texts, QPainter& painter, const QRectF& plot, const ReportSpan& span) {
    const QFontMetricsF metrics(painter.font());
    // As many ticks as labels as wide as a date fit, with room between.
    const double widest = metrics.horizontalAdvance(QStringLiteral("2026-12-16")) + 2 * lineStep(painter.font());
    const int most = std::max(1, static_cast<int>(plot.width() / widest));
    const std::int64_t spanSeconds = std::max<std::int64_t>(1, span.end.seconds - span.start.seconds);
    const std::int64_t step = tickStepSeconds(spanSeconds, most);
    const double labelY = plot.bottom() + 8 + lineStep(painter.font()) / 2;
    for (std::int64_t s = (span.start.seconds + step - 1) / step * step; s <= span.end.seconds; s += step) {
        const os::UtcSample at{s, 0};
        const double x = timeX(at, span, plot);
        painter.setPen(kGrid);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(kInk);
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
        QString label = text(timeOfDay(at, step < 60));
        if (at.hour() == 0 && at.minute() == 0 && at.second() == 0)
            label = text(text::utcDateText(at));  // a day boundary names the new day
        texts.drawIfFree(QPointF(x, labelY), label);
    }
    const QString title = QStringLiteral("Time of the pulse (UTC)");
    texts.draw(QPointF(plot.center().x() - metrics.horizontalAdvance(title) / 2,
                       labelY + lineStep(painter.font()) + (metrics.ascent() - metrics.descent()) / 2),
               title);
}

void drawLatenessAxis(TextPlacer& texts, QPainter& painter, const QRectF& plot) {
    const QFontMetricsF metrics(painter.font());
    const std::int64_t late = std::chrono::nanoseconds(status::PulseMinute::kLatePulse).count();
    for (const std::int64_t ns : scaleLines()) {
        const double y = latenessY(ns, plot);
        if (ns == 0)
            painter.setPen(QPen(kInk, 1.2));
        else if (ns == late || ns == -late)
            painter.setPen(QPen(kTrouble, 1.2, Qt::DashLine));
        else
            painter.setPen(kGrid);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(kInk);
        texts.drawIfFree(QPointF(plot.left() - 6, y), scaleLabel(ns), Qt::AlignRight);
    }
    // The short form where the chart is low: the labels' signs say which side is which.
    QString title = QStringLiteral("Lateness (log): late above the target, early below");
    if (metrics.horizontalAdvance(title) > plot.height())
        title = metrics.elidedText(QStringLiteral("Lateness (log)"), Qt::ElideRight, plot.height());
    painter.save();
    painter.setPen(kInk);
    painter.translate(plot.left() - 6 - metrics.horizontalAdvance(QStringLiteral("-100 µs")) - 6 - metrics.descent(),
                      plot.center().y());
    painter.rotate(-90);
    texts.draw(QPointF(-metrics.horizontalAdvance(title) / 2, 0), title);
    painter.restore();
}

// Hatched from each loss of the port to its return (or the end of the period).
void drawPortHatching(QPainter& painter, const ChartMarks& marks, const QRectF& plot) {
    for (const Stretch& lost : marks.portLost)
        painter.fillRect(QRectF(lost.from, plot.top(), std::max(2.0, lost.to - lost.from), plot.height()),
                         QBrush(QColor(0x70, 0x70, 0x70), Qt::BDiagPattern));
}

// The lines at the losses (solid) and the returns (dashed), over the marks. Lines
// side by side are one band, drawn sparse under the marks (`bands`), so that a
// port lost again and again does not hide the pulses between.
void drawPortLines(QPainter& painter, const ChartMarks& marks, const ReportLayout& layout, bool bands) {
    const double top = layout.missedRow.top();
    const double bottom = layout.timePlot.bottom();
    const auto draw = [&](const std::vector<Stretch>& lines, const QPen& pen, const QBrush& band) {
        for (const Stretch& line : lines) {
            if (line.to - line.from >= 1 && bands) {
                painter.fillRect(QRectF(line.from - 1, top, line.to - line.from + 2, bottom - top), band);
            } else if (line.to - line.from < 1 && !bands) {
                painter.setPen(pen);
                painter.drawLine(QPointF(line.from, top), QPointF(line.from, bottom));
            }
        }
    };
    draw(marks.lossLines, QPen(kTrouble, 2), QBrush(kTrouble, Qt::Dense6Pattern));
    draw(marks.backLines, QPen(kInk, 1.5, Qt::DashLine), QBrush(kInk, Qt::Dense7Pattern));
}

void drawTimeChart(TextPlacer& texts, QPainter& painter, const ReportLayout& layout, const ReportPicture& picture) {
    const QRectF& plot = layout.timePlot;
    painter.setPen(kInk);
    painter.setBrush(Qt::NoBrush);
    const QFontMetricsF metrics(painter.font());
    for (const auto& [row, label] : {std::pair{layout.missedRow, "missed"}, std::pair{layout.failedRow, "failed"},
                                     std::pair{layout.heldRow, "held"}, std::pair{layout.noEchoRow, "no echo"}}) {
        painter.setPen(kGrid);
        painter.drawLine(QPointF(row.left(), row.bottom()), QPointF(row.right(), row.bottom()));
        painter.setPen(kInk);
        const QString name = QString::fromLatin1(label);
        texts.draw(QPointF(row.left() - 6 - metrics.horizontalAdvance(name),
                           row.center().y() + (metrics.ascent() - metrics.descent()) / 2),
                   name);
    }
    drawTimeAxis(texts, painter, plot, picture.span);
    drawLatenessAxis(texts, painter, plot);
    const ChartMarks marks = chartMarks(picture.period, picture.span, layout);
    drawPortHatching(painter, marks, plot);
    drawPortLines(painter, marks, layout, true);
    painter.setRenderHint(QPainter::Antialiasing);
    // The edges last: they are what the equipment triggers on, so they stay in sight.
    for (const Mark mark :
         {Mark::Echo, Mark::PreTriggerEntry, Mark::PreTriggerCompletion, Mark::EdgeEntry, Mark::EdgeCompletion})
        drawMarks(painter, mark, marks.pulses[static_cast<std::size_t>(mark)]);
    drawFailed(painter, marks.failedX, layout.failedRow.center().y(), layout.failedRow.height() * 0.35);
    drawCrosses(painter, marks.missedX, layout.missedRow.center().y(), layout.missedRow.height() * 0.3);
    drawHeld(painter, marks.heldX, layout.heldRow.center().y(), layout.heldRow.height() * 0.35);
    drawNoEcho(painter, marks.noEchoX, layout.noEchoRow.center().y(), layout.noEchoRow.height() * 0.3);
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawPortLines(painter, marks, layout, false);
    painter.setPen(kInk);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
}

void drawLegend(TextPlacer& texts, QPainter& painter, const QRectF& area) {
    constexpr int kEntries = 13;
    const QFontMetricsF metrics(painter.font());
    const double line = std::clamp(area.height() / kEntries, lineStep(painter.font()), lineStep(painter.font()) * 1.5);
    double y = area.top() + line / 2;
    const double x = area.left() + 12;
    const auto label = [&](const QString& words) {
        painter.setPen(kInk);
        texts.draw(QPointF(x + 18, y + (metrics.ascent() - metrics.descent()) / 2),
                   metrics.elidedText(words, Qt::ElideRight, area.right() - x - 18));
        y += line;
    };
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& [mark, words] :
         {std::pair{Mark::EdgeCompletion, "edge, call's completion"}, std::pair{Mark::EdgeEntry, "edge, call's entry"},
          std::pair{Mark::PreTriggerCompletion, "pre-trigger, completion"},
          std::pair{Mark::PreTriggerEntry, "pre-trigger, entry"}}) {
        drawMarks(painter, mark, {MarkRun{x, y, y}});
        label(QString::fromUtf8(words));
    }
    drawMarks(painter, Mark::Echo, {MarkRun{x, y, y}});
    label(QStringLiteral("echo: back on the wire"));
    drawCrosses(painter, {x}, y, 4);
    label(QStringLiteral("missed (top row)"));
    drawFailed(painter, {x}, y, 5);
    label(QStringLiteral("pulse call failed"));
    drawHeld(painter, {x}, y, 5);
    label(QStringLiteral("edge held"));
    drawNoEcho(painter, {x}, y, 4);
    label(QStringLiteral("no echo in its window"));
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
    label(QStringLiteral("±1 ms: late beyond either"));
}

void drawHistogram(TextPlacer& texts, QPainter& painter, const QRectF& plot, const char* title, RowKind kind,
                   const KindFigures& figures, const PulsePeriod& period) {
    // The calls' lateness filled, and their echoes beside them outlined, on the same bins.
    std::array<std::int64_t, kHistogramBins> bins{};
    std::array<std::int64_t, kHistogramBins> echoBins{};
    const auto binOf = [](std::int64_t ns) {
        const double level = status::signedLatenessLevel(ns);
        return static_cast<std::size_t>(std::min(kHistogramBins - 1, static_cast<int>(level * kHistogramBins)));
    };
    std::int64_t echoes = 0;
    for (const LogRow& row : period.rows) {
        if (row.kind != kind || row.failed)
            continue;
        ++bins[binOf(row.latenessNs)];
        if (row.echoNs) {
            ++echoBins[binOf(*row.echoNs)];
            ++echoes;
        }
    }
    const std::int64_t most = std::max<std::int64_t>(
        1, std::max(*std::max_element(bins.begin(), bins.end()), *std::max_element(echoBins.begin(), echoBins.end())));
    // Counts on a log scale too: one pulse in a day must show beside 80,000.
    const double top = std::log10(static_cast<double>(most) + 1);
    const QFontMetricsF metrics(painter.font());
    painter.setPen(kInk);
    texts.draw(QPointF(plot.left(), plot.top() - metrics.descent() - 4),
               metrics.elidedText(QStringLiteral("%1: pulses per lateness (log), %2 sent")
                                          .arg(QString::fromLatin1(title))
                                          .arg(figures.count) +
                                      (echoes > 0 ? QStringLiteral(", %1 echoes outlined").arg(echoes) : QString()),
                                  Qt::ElideRight, plot.width()));
    const double labelY = plot.bottom() + 6 + lineStep(painter.font()) / 2;
    for (const std::int64_t ns : scaleLines()) {
        const double x = latenessX(ns, plot);
        painter.setPen(ns == 0 ? QPen(kInk, 1.2) : QPen(kGrid));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(kInk);
        texts.drawIfFree(QPointF(x, labelY), scaleLabel(ns));
    }
    const QString axis = QStringLiteral("Lateness (log): early left of the target, late right");
    texts.draw(QPointF(plot.center().x() - metrics.horizontalAdvance(axis) / 2,
                       labelY + lineStep(painter.font()) + (metrics.ascent() - metrics.descent()) / 2),
               axis);
    for (std::int64_t count = 1; count <= most; count *= 10) {
        const double y = plot.bottom() - std::log10(static_cast<double>(count) + 1) / top * plot.height();
        painter.setPen(kGrid);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(kInk);
        texts.drawIfFree(QPointF(plot.left() - 6, y), QString::number(count), Qt::AlignRight);
        if (count > std::numeric_limits<std::int64_t>::max() / 10)
            break;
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
    painter.setPen(QPen(kEchoColour, 1.5));
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < kHistogramBins; ++i) {
        if (echoBins[static_cast<std::size_t>(i)] == 0)
            continue;
        const double height =
            std::log10(static_cast<double>(echoBins[static_cast<std::size_t>(i)]) + 1) / top * plot.height();
        painter.drawRect(QRectF(plot.left() + i * binWidth + 0.75, plot.bottom() - height, binWidth - 2.5, height));
    }
    if (figures.maxNs) {
        const std::pair<const char*, std::int64_t> marks[] = {
            {"p50", *figures.p50Ns}, {"p99", *figures.p99Ns}, {"p99.9", *figures.p999Ns}, {"max", *figures.maxNs}};
        const Qt::PenStyle styles[] = {Qt::DashLine, Qt::DashDotLine, Qt::DotLine, Qt::SolidLine};
        for (int i = 0; i < 4; ++i) {
            const double x = latenessX(marks[i].second, plot);
            painter.setPen(QPen(kInk, 1.5, styles[i]));
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            // Staggered, so that labels of close values do not cover each other.
            const QString label =
                QStringLiteral("%1 %2").arg(QString::fromLatin1(marks[i].first), text(latenessText(marks[i].second)));
            const double width = metrics.horizontalAdvance(label);
            const double labelX = std::clamp(x + 3, plot.left() + 1, plot.right() - width - 1);
            const double rowTop = plot.top() + 2 + i * lineStep(painter.font());
            if (rowTop + lineStep(painter.font()) > plot.bottom())
                break;  // no room for more inside the chart
            painter.fillRect(QRectF(labelX, rowTop, width, lineStep(painter.font())), Qt::white);
            painter.setPen(kInk);
            texts.draw(QPointF(labelX, rowTop + metrics.ascent()), label);
        }
    }
    painter.setPen(kInk);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
}

}  // namespace

QString xmlCharacters(const std::string& value) {
    QString result = QString::fromStdString(value);  // a byte that is no UTF-8 reads as U+FFFD
    for (QChar& c : result) {
        const char16_t code = c.unicode();
        const bool allowed =
            code >= 0x20 ? code != 0xFFFE && code != 0xFFFF : code == 0x09 || code == 0x0A || code == 0x0D;
        if (!allowed)
            c = QChar(QChar::ReplacementCharacter);
    }
    return result;
}

ReportPicture reportPicture(PulsePeriod period, const std::optional<os::UtcSample>& from,
                            const std::optional<os::UtcSample>& to) {
    ReportPicture picture;
    picture.figures = pulseFigures(period);
    const os::UtcSample first = picture.figures.from.value_or(os::UtcSample{});
    const os::UtcSample last = picture.figures.to.value_or(first);
    // Rows beyond the countable times (which --from and --to never are) are drawn at its edge.
    picture.span.start = countable(from ? *from : os::UtcSample{first.seconds, 0});
    picture.span.end = countable(to ? *to : os::UtcSample{countable(last).seconds + 1, 0});
    if (!isEarlier(picture.span.start, picture.span.end))
        picture.span.start = {picture.span.end.seconds - 1, picture.span.end.nanoseconds};
    picture.period = std::move(period);
    return picture;
}

std::vector<DrawnText> drawPulseReport(QPainter& painter, const QSizeF& size, const ReportPicture& picture) {
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    const ReportLayout layout = reportLayout(size);
    TextPlacer texts(painter, size);
    drawHeader(texts, painter, layout, picture);
    painter.setFont(layout.axisFont);
    drawLegend(texts, painter, layout.legend);
    drawTimeChart(texts, painter, layout, picture);
    drawHistogram(texts, painter, layout.edgeHistogram, "Edge", RowKind::Edge, picture.figures.edge, picture.period);
    drawHistogram(texts, painter, layout.preTriggerHistogram, "Pre-trigger", RowKind::PreTrigger,
                  picture.figures.preTrigger, picture.period);
    return texts.take();
}

}  // namespace ostrel::report
