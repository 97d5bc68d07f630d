// Counts and percentiles of a period of the pulse log, and their JSON form.
#include "report/PulseFigures.h"

#include <algorithm>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "report/CountableTime.h"
#include "status/NearestRank.h"
#include "text/UtcText.h"

namespace ostrel::report {
namespace {

// Joins parsed days into one ordered period, reduces it to counts and percentiles, and writes
// those as JSON. joinPeriod must come first, because pulseFigures takes the first and last rows as
// the ends of the period without comparing times. Samples are gathered in separate lists during a
// single pass and sorted only afterwards, since the percentiles and maxima are read by position. A
// figure without samples stays empty and becomes a JSON null, which keeps it distinct from a
// measured 0 ns.
void fillPercentiles(KindFigures& figures, std::vector<std::int64_t>& lateness) {
    if (lateness.empty())
        return;
    std::sort(lateness.begin(), lateness.end());
    // The rank is given in thousandths: 500 is the median and 999 the 99.9th percentile.
    figures.p50Ns = status::nearestRank(lateness, 500);
    figures.p99Ns = status::nearestRank(lateness, 990);
    figures.p999Ns = status::nearestRank(lateness, 999);
    figures.maxNs = lateness.back();
}

QJsonValue optionalNs(const std::optional<std::int64_t>& value) {
    return value ? QJsonValue(static_cast<qint64>(*value)) : QJsonValue(QJsonValue::Null);
}

QJsonObject kindJson(const KindFigures& figures) {
    // The casts choose one QJsonValue constructor; where std::int64_t is long, the bare value
    // would be ambiguous between them.
    return {{"count", static_cast<qint64>(figures.count)}, {"p50_ns", optionalNs(figures.p50Ns)},
            {"p99_ns", optionalNs(figures.p99Ns)},         {"p999_ns", optionalNs(figures.p999Ns)},
            {"max_ns", optionalNs(figures.maxNs)},         {"missed", static_cast<qint64>(figures.missed)}};
}

QJsonValue timeJson(const std::optional<os::UtcSample>& time) {
    return time ? QJsonValue(QString::fromStdString(text::utcTimestampText(*time))) : QJsonValue(QJsonValue::Null);
}

}  // namespace

PulsePeriod joinPeriod(const std::vector<LogRead>& days, const std::optional<os::UtcSample>& from,
                       const std::optional<os::UtcSample>& to) {
    PulsePeriod period;
    for (const LogRead& day : days) {
        // Counted for the whole day even when `from` and `to` cut it short, because a row that
        // could not be read has no time to test.
        period.skippedRows += day.skippedRows;
        for (const LogRow& row : day.rows) {
            // A missing bound leaves that side open. A row exactly at `to` is left out, so
            // adjoining periods do not count it twice.
            if ((!from || !isEarlier(row.at, *from)) && (!to || isEarlier(row.at, *to)))
                period.rows.push_back(row);
        }
    }
    // The days may be given in any order, so their rows are sorted after joining. A stable sort
    // keeps rows with the same time in the order in which they were read.
    std::stable_sort(period.rows.begin(), period.rows.end(),
                     [](const LogRow& a, const LogRow& b) { return isEarlier(a.at, b.at); });
    return period;
}

PulseFigures pulseFigures(const PulsePeriod& period) {
    PulseFigures figures;
    figures.skippedRows = period.skippedRows;
    std::vector<std::int64_t> edge;
    std::vector<std::int64_t> preTrigger;
    std::vector<std::int64_t> echoes;
    std::vector<std::int64_t> utcBounds;
    for (const LogRow& row : period.rows) {
        // Echoes and UTC bounds are gathered before the switch, so they count whatever the row's
        // kind, and also when its call failed.
        if (row.echoNs)
            echoes.push_back(*row.echoNs);
        figures.echo.noEcho += row.noEcho ? 1 : 0;
        if (row.utcBoundNs)
            utcBounds.push_back(*row.utcBoundNs);
        // Every kind of row can set the ends of the period, including those that add to no counter
        // below.
        if (!figures.from)
            figures.from = row.at;
        figures.to = row.at;
        switch (row.kind) {
            case RowKind::Edge:
            // Counted before the test for failure, so these two totals together cover failed
            // pulses too, unlike `count`.
            case RowKind::PreTrigger: {
                (row.ofCompletion ? figures.completionRows : figures.entryRows) += 1;
                // A failed call adds no lateness, which would otherwise shift the percentiles.
                if (row.failed) {
                    ++figures.failed;
                    break;
                }
                const bool isEdge = row.kind == RowKind::Edge;
                ++(isEdge ? figures.edge : figures.preTrigger).count;
                (isEdge ? edge : preTrigger).push_back(row.latenessNs);
                break;
            }
            case RowKind::HeldEdge:
                ++figures.held;
                break;
            case RowKind::MissedEdge:
                // One row can stand for several missed pulses: a row with 3 places adds 3.
                figures.edge.missed += row.places;
                break;
            case RowKind::MissedPreTrigger:
                figures.preTrigger.missed += row.places;
                break;
            case RowKind::PortLost:
                ++figures.portLost;
                break;
            case RowKind::Reopen:
            case RowKind::PortBack:
            case RowKind::HeldPreTrigger:
            case RowKind::Done:
            case RowKind::Message:
                break;
        }
    }
    fillPercentiles(figures.edge, edge);
    fillPercentiles(figures.preTrigger, preTrigger);
    // Not left to fillPercentiles, because Echo is another type and has no 99.9th percentile.
    if (!echoes.empty()) {
        std::sort(echoes.begin(), echoes.end());
        figures.echo.count = static_cast<std::int64_t>(echoes.size());
        figures.echo.p50Ns = status::nearestRank(echoes, 500);
        figures.echo.p99Ns = status::nearestRank(echoes, 990);
        figures.echo.maxNs = echoes.back();
    }
    // Has its own test because the bounds are a separate sample: a row may have an echo and no
    // bound, so the two lists can differ in length.
    if (!utcBounds.empty()) {
        std::sort(utcBounds.begin(), utcBounds.end());
        figures.echo.p50UtcBoundNs = status::nearestRank(utcBounds, 500);
        figures.echo.maxUtcBoundNs = utcBounds.back();
    }
    return figures;
}

std::string figuresJson(const PulseFigures& figures) {
    const QJsonObject root{{"edge", kindJson(figures.edge)},
                           {"pretrig", kindJson(figures.preTrigger)},
                           {"held", static_cast<qint64>(figures.held)},
                           {"failed", static_cast<qint64>(figures.failed)},
                           {"port_lost", static_cast<qint64>(figures.portLost)},
                           {"from", timeJson(figures.from)},
                           {"to", timeJson(figures.to)},
                           {"skipped_rows", static_cast<qint64>(figures.skippedRows)},
                           {"echo", QJsonObject{{"count", static_cast<qint64>(figures.echo.count)},
                                                {"p50_ns", optionalNs(figures.echo.p50Ns)},
                                                {"p99_ns", optionalNs(figures.echo.p99Ns)},
                                                {"max_ns", optionalNs(figures.echo.maxNs)},
                                                {"no_echo", static_cast<qint64>(figures.echo.noEcho)},
                                                {"p50_utc_bound_ns", optionalNs(figures.echo.p50UtcBoundNs)},
                                                {"max_utc_bound_ns", optionalNs(figures.echo.maxUtcBoundNs)}}}};
    // QJsonObject keeps its keys sorted, so the text does not follow the order in which they are
    // listed above.
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace ostrel::report
