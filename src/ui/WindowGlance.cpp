// Places the glance widgets in their template areas and keeps them up to date.
#include "ui/WindowGlance.h"

#include <algorithm>

#include <QLabel>
#include <QToolTip>

#include "res/DialogTemplates.h"

namespace ostrel::ui {
namespace {

template <typename Widget>
Widget* fill(dialog::Dialog& window, int id) {
    QWidget* area = window.item(id);
    auto* widget = new Widget(area);
    widget->setGeometry(area->rect());
    return widget;
}

// The height of the window's client area that ends `margin` below `control`.
int heightBelow(const QWidget& control, int margin) { return control.geometry().bottom() + 1 + margin; }

}  // namespace

WindowGlance::WindowGlance(dialog::Dialog& window, double statusFontScale) : window_(window) {
    QWidget* statusLine = window.item(res::IDC_STATUS);
    QFont small = statusLine->font();
    small.setPointSizeF(small.pointSizeF() * statusFontScale);
    statusLine->setFont(small);
    window.item(res::IDC_GRID)->setFont(small);

    light_ = fill<StateLight>(window, res::IDC_LIGHT);
    chart_ = fill<MinuteChart>(window, res::IDC_CHART);
    grid_ = fill<StatusGridView>(window, res::IDC_GRID);

    // The margin the template leaves below its lowest control is kept below the
    // status line while stopped.
    runningSize_ = window.size();
    int lowest = 0;
    for (int id : {res::IDC_STATUS, res::IDC_CHART, res::IDC_GRID})
        lowest = std::max(lowest, window.item(id)->geometry().bottom() + 1);
    stoppedSize_ = QSize(runningSize_.width(), heightBelow(*statusLine, runningSize_.height() - lowest));
    showStopped();
}

void WindowGlance::showStopped(const std::string& why) {
    light_->showLight(status::stoppedLight());
    const std::string word = status::stoppedLight().word;
    setStatusLine(QString::fromStdString(why.empty() ? word : word + ": " + why),
                  QString::fromStdString(status::stoppedLight().reasons.front()));
    // A tooltip of the part that goes away would stay on screen, over nothing.
    QToolTip::hideText();
    window_.item(res::IDC_CHART)->hide();
    window_.item(res::IDC_GRID)->hide();
    chart_->showMinute({}, {});
    grid_->showGrid({});
    window_.setFixedSize(stoppedSize_);
}

void WindowGlance::showRunning() {
    window_.setFixedSize(runningSize_);
    window_.item(res::IDC_CHART)->show();
    window_.item(res::IDC_GRID)->show();
}

void WindowGlance::show(const GlanceState& state) {
    light_->showLight(state.light);
    chart_->showMinute(state.marks, state.minute);
    grid_->showGrid(state.grid);
    // The word and the first reason, then each note; all of them in the tooltip.
    QString line = QString::fromStdString(status::lightSummary(state.light));
    QString toolTip = lightToolTip(state.light);
    for (const std::string& note : state.notes) {
        line += QStringLiteral("; ") + QString::fromStdString(note);
        toolTip += QLatin1Char('\n') + QString::fromStdString(note);
    }
    for (const std::string& detail : state.details)
        toolTip += QLatin1Char('\n') + QString::fromStdString(detail);
    setStatusLine(line, toolTip);
}

void WindowGlance::setStatusLine(const QString& text, const QString& toolTip) {
    auto* label = qobject_cast<QLabel*>(window_.item(res::IDC_STATUS));
    if (label->toolTip() != toolTip)
        label->setToolTip(toolTip);
    if (text == statusLine_)
        return;
    statusLine_ = text;
    label->setAccessibleName(text);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
}

}  // namespace ostrel::ui
