// What the main window shows of a run at a glance: the state light beside the
// time, the status line, the last minute drawn and the status grid; and the
// window's size, which is only its controls and the status line while stopped.
#pragma once

#include <string>
#include <vector>

#include <QSize>
#include <QString>

#include "dialog/Dialog.h"
#include "status/PulseLight.h"
#include "status/PulseMinute.h"
#include "status/StatusGrid.h"
#include "ui/MinuteChart.h"
#include "ui/StateLight.h"
#include "ui/StatusGridView.h"

namespace ostrel::ui {

// Everything a refresh shows, made by the pure models below the window.
struct GlanceState {
    status::PulseLight light;
    std::vector<status::ChartMark> marks;
    status::MinuteSummary minute;
    status::StatusGrid grid;
    std::vector<std::string> notes;    // shown in the status line too: the pulse log stopped, events not shown
    std::vector<std::string> details;  // only in the status line's tooltip
};

class WindowGlance {
public:
    // Fills the window's areas IDC_LIGHT, IDC_CHART and IDC_GRID, which the
    // template must have, and shows the stopped state. `statusFontScale`: the
    // status line and the grid use the window's font scaled by this.
    WindowGlance(dialog::Dialog& window, double statusFontScale);

    // Stopped: the light off, "Stopped" in the status line (followed by `why`
    // when given), chart and grid hidden, the window shrunk to end below the status line.
    void showStopped(const std::string& why = {});
    // Running: the window grows to the chart and the grid.
    void showRunning();
    // Each widget is repainted only when what it shows changed; nothing is laid out again.
    void show(const GlanceState& state);

    const StateLight& light() const { return *light_; }
    const MinuteChart& chart() const { return *chart_; }
    const StatusGridView& grid() const { return *grid_; }

private:
    void setStatusLine(const QString& text, const QString& toolTip);

    dialog::Dialog& window_;
    StateLight* light_;
    MinuteChart* chart_;
    StatusGridView* grid_;
    QSize runningSize_;
    QSize stoppedSize_;
    QString statusLine_;
};

}  // namespace ostrel::ui
