// Middle elision for an edit without focus; with focus it is a plain QLineEdit.
#include "dialog/MiddleElidedEdit.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace ostrel::dialog {
namespace {

// QLineEdit keeps this many pixels between its contents rectangle and its text.
constexpr int kQtTextMargin = 2;

}  // namespace

QString elideKeepingEnd(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString head = text.left(std::max<qsizetype>(0, text.indexOf(QLatin1Char('/'), 1) + 1)) + QChar(0x2026);
    QString shown = head;
    for (qsizetype tail = 1; tail < text.size() - head.size() + 1; ++tail) {
        const QString candidate = head + text.right(tail);
        if (metrics.horizontalAdvance(candidate) > width)
            break;
        shown = candidate;
    }
    return shown == head ? metrics.elidedText(text, Qt::ElideLeft, width) : shown;
}

MiddleElidedEdit::MiddleElidedEdit(QWidget* parent) : QLineEdit(parent) {}

QRect MiddleElidedEdit::textRect() const {
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &frame, this);
    return contents.marginsRemoved(textMargins()).adjusted(kQtTextMargin, 0, -kQtTextMargin, 0);
}

bool MiddleElidedEdit::textIsClipped() const { return fontMetrics().horizontalAdvance(text()) >= textRect().width(); }

QString MiddleElidedEdit::shownText() const {
    return textIsClipped() ? elideKeepingEnd(text(), fontMetrics(), textRect().width()) : text();
}

void MiddleElidedEdit::paintEvent(QPaintEvent* event) {
    if (hasFocus() || !textIsClipped()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // The frame and background as QLineEdit draws them, then the shortened text.
    QPainter painter(this);
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(textRect(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

}  // namespace ostrel::dialog
