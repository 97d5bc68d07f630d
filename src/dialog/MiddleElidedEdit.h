// A line edit that, while it has no keyboard focus, shows a text too long for
// it with its middle left out ("/dev/…UART_A50285BI-if00-port0"): the first
// folder of a path stays, and as much of the distinctive end as fits.
#pragma once

#include <QLineEdit>

namespace ostrel::dialog {

// `text` whole when it fits in `width` pixels, else its head up to the first '/'
// after the start, "…", and the longest end that fits.
QString elideKeepingEnd(const QString& text, const QFontMetrics& metrics, int width);

class MiddleElidedEdit : public QLineEdit {
public:
    explicit MiddleElidedEdit(QWidget* parent);

    // Whether the whole text is wider than the room the edit has for it.
    bool textIsClipped() const;
    // What the edit shows while it has no focus.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The rectangle QLineEdit draws its text in, in this widget's coordinates.
    QRect textRect() const;
};

}  // namespace ostrel::dialog
