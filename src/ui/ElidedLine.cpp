// A painted line of text: no size hint to change, so a new text costs one repaint.
#include "ui/ElidedLine.h"

#include <QPainter>

namespace ostrel::ui {

ElidedLine::ElidedLine(QWidget* parent) : QWidget(parent) {}

void ElidedLine::setLine(const QString& text, const QString& toolTip) {
    if (toolTip != this->toolTip())
        setToolTip(toolTip);
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    update();
}

QString ElidedLine::shownText() const { return fontMetrics().elidedText(text_, Qt::ElideRight, width()); }

void ElidedLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

}  // namespace ostrel::ui
