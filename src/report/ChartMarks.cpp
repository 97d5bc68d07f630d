// Bins the rows into cells of the plot: a set of cells per kind of mark, then
// each column's cells joined into runs; the port's stretches are joined as they
// come, the rows being in time order.
#include "report/ChartMarks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>

namespace ostrel::report {
namespace {

// Marks this many cells apart in a column, or fewer, overlap: they are drawn as one run.
constexpr std::int64_t kJoinedCells = 2;

// The cell of a coordinate: its place divided by the cell's side.
std::int64_t cellOf(double px) { return std::llround(std::floor(px / kMarkCellPx)); }

// One x a cell: the first of each, in order.
class CellRow {
public:
    void add(double x) {
        if (cells_.insert(cellOf(x)).second)
            xs_.push_back(x);
    }
    std::vector<double> take() { return std::move(xs_); }

private:
    std::unordered_set<std::int64_t> cells_;
    std::vector<double> xs_;
};

// The marks of one kind: the first point of each cell, by column.
class MarkCells {
public:
    void add(double x, double y) {
        Column& column = columns_[cellOf(x)];
        if (column.empty())
            column.x = x;
        column.ys.try_emplace(cellOf(y), y);
    }

    // Each column's cells from the top, a run where marks overlap: cells up to two
    // apart, less than a mark's width.
    std::vector<MarkRun> runs() const {
        std::vector<MarkRun> result;
        for (const auto& [cell, column] : columns_) {
            std::int64_t last = 0;
            for (const auto& [yCell, y] : column.ys) {
                if (!result.empty() && result.back().x == column.x && yCell - last <= kJoinedCells)
                    result.back().bottom = y;
                else
                    result.push_back({column.x, y, y});
                last = yCell;
            }
        }
        return result;
    }

private:
    struct Column {
        double x = 0;
        std::map<std::int64_t, double> ys;  // by cell, from the top
        bool empty() const { return ys.empty(); }
    };
    std::map<std::int64_t, Column> columns_;
};

// Adds [from, to] to `stretches`, given in order of `from`: joined to the last
// when they meet or are a pixel apart.
void addStretch(std::vector<Stretch>& stretches, double from, double to) {
    if (!stretches.empty() && from - stretches.back().to <= 1)
        stretches.back().to = std::max(stretches.back().to, to);
    else
        stretches.push_back({from, to});
}

}  // namespace

ChartMarks chartMarks(const PulsePeriod& period, const ReportSpan& span, const ReportLayout& layout) {
    const QRectF& plot = layout.timePlot;
    ChartMarks marks;
    std::array<MarkCells, kMarkKinds> pulses;
    CellRow missed, failed, held, noEcho;
    bool lost = false;
    double lostX = 0;
    for (const LogRow& row : period.rows) {
        const double x = timeX(row.at, span, plot);
        switch (row.kind) {
            case RowKind::Edge:
            case RowKind::PreTrigger: {
                if (row.failed) {
                    failed.add(x);
                    break;
                }
                const bool edge = row.kind == RowKind::Edge;
                const Mark mark = edge ? (row.ofCompletion ? Mark::EdgeCompletion : Mark::EdgeEntry)
                                       : (row.ofCompletion ? Mark::PreTriggerCompletion : Mark::PreTriggerEntry);
                pulses[static_cast<std::size_t>(mark)].add(x, latenessY(row.latenessNs, plot));
                if (row.echoNs)
                    pulses[static_cast<std::size_t>(Mark::Echo)].add(x, latenessY(*row.echoNs, plot));
                if (row.noEcho)
                    noEcho.add(x);
                break;
            }
            case RowKind::MissedEdge:
            case RowKind::MissedPreTrigger:
                missed.add(x);
                break;
            case RowKind::HeldEdge:
                held.add(x);
                break;
            case RowKind::PortLost:
                if (!lost) {
                    lost = true;
                    lostX = x;
                    addStretch(marks.lossLines, x, x);
                }
                break;
            case RowKind::PortBack:
                if (lost) {
                    addStretch(marks.portLost, lostX, x);
                    addStretch(marks.backLines, x, x);
                    lost = false;
                }
                break;
            case RowKind::Reopen:
            case RowKind::HeldPreTrigger:
            case RowKind::Done:
            case RowKind::Message:
                break;
        }
    }
    if (lost)
        addStretch(marks.portLost, lostX, plot.right());
    for (int kind = 0; kind < kMarkKinds; ++kind)
        marks.pulses[static_cast<std::size_t>(kind)] = pulses[static_cast<std::size_t>(kind)].runs();
    marks.missedX = missed.take();
    marks.failedX = failed.take();
    marks.heldX = held.take();
    marks.noEchoX = noEcho.take();
    return marks;
}

}  // namespace ostrel::report
