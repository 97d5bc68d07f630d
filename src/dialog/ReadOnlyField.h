// A read-only edit that is cheap to change many times a second. It looks like
// a read-only QLineEdit (the style's panel, margins and size hints, asked of a
// line edit that is never shown) and copies its text with Ctrl+C or its context
// menu, but a new text repaints only the characters from the first one that
// differs: a clock's "12:0:7.35" becoming "12:0:7.40" costs two glyphs drawn,
// not a text laid out again and the whole panel painted.
#pragma once

#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QString>
#include <QStyle>
#include <QWidget>

namespace ostrel::dialog {

class ReadOnlyField : public QWidget {
    Q_OBJECT

public:
    explicit ReadOnlyField(QWidget* parent);

    QString text() const { return text_; }
    // Repaints at once the part of the text that changed; nothing when it is the same.
    void setText(const QString& text);
    // With the style's frame (the default) or a plain field.
    void setFrame(bool frame);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The rectangle the text is drawn in, in this widget's coordinates.
    QRect textRect() const;
    // Where character `index` of the text starts, from textRect().left();
    // index == text().size() gives the text's width.
    qreal characterX(qsizetype index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class EditProbe;

    // Whether each character can be drawn on its own: no marks, no surrogates,
    // nothing written right to left. Other texts are drawn whole.
    static bool drawnByCharacter(const QString& text);
    void forgetPaintCaches();
    const QPixmap& panel();
    // The style's contents rectangle of the edit, less its text margins.
    QRect contentsArea() const;
    const QStaticText& glyph(QChar character);
    void copyText() const;

    QString text_;
    EditProbe* probe_;
    QPixmap panel_;                        // the empty field, as the style paints it
    QStyle::State panelState_;             // the state it was painted in
    QHash<char16_t, QStaticText> glyphs_;  // one laid-out character each
};

}  // namespace ostrel::dialog
