// The status as a labelled grid: Pulses, Clock, Port, On the wire, Priority, one line each.
#pragma once

#include <array>

#include <QLabel>
#include <QWidget>

#include "status/StatusGrid.h"
#include "ui/ElidedLine.h"

namespace ostrel::ui {

class StatusGridView : public QWidget {
public:
    // Builds the rows, fitted to the widget's size as it is now.
    explicit StatusGridView(QWidget* parent);

    // Repaints only the values whose text or tooltip changed.
    void showGrid(const status::StatusGrid& grid);
    const ElidedLine& value(std::size_t row) const { return *values_[row]; }
    const QLabel& label(std::size_t row) const { return *labels_[row]; }
    static constexpr std::size_t kRows = std::tuple_size_v<decltype(status::StatusGrid::rows)>;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRows();

    std::array<QLabel*, kRows> labels_{};
    std::array<ElidedLine*, kRows> values_{};
};

}  // namespace ostrel::ui
