// One line of text that never wraps or grows: what does not fit is elided at
// the end, the whole text is in the tooltip and the accessible name.
#pragma once

#include <QString>
#include <QWidget>

namespace ostrel::ui {

class ElidedLine : public QWidget {
public:
    explicit ElidedLine(QWidget* parent);

    // Repaints only when `text` or `toolTip` differ from what is shown; never
    // asks the window for a new layout.
    void setLine(const QString& text, const QString& toolTip);
    const QString& text() const { return text_; }
    // What is drawn: the text, elided to the width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace ostrel::ui
