// The grid's rows placed by hand: a label column as wide as its widest label,
// the values in the rest, the rows sharing the height equally.
#include "ui/StatusGridView.h"

#include <algorithm>

namespace ostrel::ui {
namespace {

constexpr const char* kLabels[StatusGridView::kRows] = {"Pulses", "Clock", "Port", "On the wire", "Priority"};
constexpr int kColumnGap = 6;  // px between a label and its value

}  // namespace

StatusGridView::StatusGridView(QWidget* parent) : QWidget(parent) {
    for (std::size_t row = 0; row < kRows; ++row) {
        labels_[row] = new QLabel(QString::fromLatin1(kLabels[row]), this);
        labels_[row]->setForegroundRole(QPalette::PlaceholderText);
        values_[row] = new ElidedLine(this);
    }
    placeRows();
}

void StatusGridView::showGrid(const status::StatusGrid& grid) {
    for (std::size_t row = 0; row < kRows; ++row)
        values_[row]->setLine(QString::fromStdString(grid.rows[row].value),
                              QString::fromStdString(grid.rows[row].toolTip));
}

void StatusGridView::resizeEvent(QResizeEvent*) { placeRows(); }

void StatusGridView::placeRows() {
    int labelWidth = 0;
    for (const QLabel* label : labels_)
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    const int rowHeight = height() / static_cast<int>(kRows);
    for (std::size_t row = 0; row < kRows; ++row) {
        const int y = static_cast<int>(row) * rowHeight;
        labels_[row]->setGeometry(0, y, labelWidth, rowHeight);
        values_[row]->setGeometry(labelWidth + kColumnGap, y, std::max(0, width() - labelWidth - kColumnGap),
                                  rowHeight);
    }
}

}  // namespace ostrel::ui
