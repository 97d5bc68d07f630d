// Painting, sizing, copying and the accessible face of the read-only field.
#include "dialog/ReadOnlyField.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace ostrel::dialog {
namespace {

// A line edit keeps its text this far inside its contents rectangle.
constexpr int kHorizontalMargin = 2;

// Screen readers get the text as the field's value, and as its name when it has none of its own.
class ReadOnlyFieldAccessible : public QAccessibleWidget {
public:
    explicit ReadOnlyFieldAccessible(ReadOnlyField* field) : QAccessibleWidget(field, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        const auto* field = static_cast<const ReadOnlyField*>(widget());
        if (kind == QAccessible::Value || (kind == QAccessible::Name && field->accessibleName().isEmpty()))
            return field->text();
        return QAccessibleWidget::text(kind);
    }
    // The line edit that only measures is no part of what a reader shows.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

QAccessibleInterface* accessibleField(const QString& className, QObject* object) {
    if (className == QLatin1String(ReadOnlyField::staticMetaObject.className()) && object->isWidgetType())
        return new ReadOnlyFieldAccessible(static_cast<ReadOnlyField*>(object));
    return nullptr;
}

}  // namespace

// Never shown: styles measure and paint a line edit by its class, its polish and
// its options, and this is one they know.
class ReadOnlyField::EditProbe : public QLineEdit {
public:
    explicit EditProbe(QWidget* parent) : QLineEdit(parent) {
        setReadOnly(true);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    // The edit's options with the field's state: a widget never shown has the
    // palette of an active window, and neither focus nor the mouse.
    QStyleOptionFrame option(const QWidget& field) const {
        QStyleOptionFrame option;
        initStyleOption(&option);
        QStyleOption shown;
        shown.initFrom(&field);
        constexpr QStyle::State kFromTheField = QStyle::State_Active | QStyle::State_Enabled | QStyle::State_HasFocus |
                                                QStyle::State_MouseOver | QStyle::State_KeyboardFocusChange;
        option.state = (option.state & ~kFromTheField) | (shown.state & kFromTheField);
        option.palette = shown.palette;
        return option;
    }
};

ReadOnlyField::ReadOnlyField(QWidget* parent) : QWidget(parent), probe_(new EditProbe(this)) {
    static const bool accessibleFactoryInstalled = (QAccessible::installFactory(accessibleField), true);
    (void)accessibleFactoryInstalled;
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // The panel below is painted on the window's own background: nothing under
    // the field needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ReadOnlyField::setText(const QString& text) {
    if (text == text_)
        return;
    const bool wasByCharacter = drawnByCharacter(text_);
    const qreal oldWidth = characterX(text_.size());
    const QString old = std::exchange(text_, text);
    if (!wasByCharacter || !drawnByCharacter(text_)) {
        update();
        return;
    }
    qsizetype first = 0;
    while (first < old.size() && first < text_.size() && old[first] == text_[first])
        ++first;
    // Everything from the first changed character to the end of the longer text.
    const QRect area = textRect();
    const qreal from = area.left() + characterX(first);
    const qreal to = area.left() + std::max(oldWidth, characterX(text_.size()));
    const int left = static_cast<int>(std::floor(from)) - 1;
    const int right = static_cast<int>(std::ceil(to)) + 1;
    // Painted now rather than on the event loop's next pass: a field that changes
    // many times a second would otherwise cost two passes for each change.
    repaint(QRect(left, 0, right - left + 1, height()).intersected(contentsRect()));
}

void ReadOnlyField::setFrame(bool frame) {
    probe_->setFrame(frame);
    forgetPaintCaches();
    updateGeometry();
    update();
}

QSize ReadOnlyField::sizeHint() const { return probe_->sizeHint(); }

QSize ReadOnlyField::minimumSizeHint() const { return probe_->minimumSizeHint(); }

QRect ReadOnlyField::contentsArea() const {
    const QStyleOptionFrame option = probe_->option(*this);
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, probe_).marginsRemoved(probe_->textMargins());
}

QRect ReadOnlyField::textRect() const {
    const QRect contents = contentsArea();
    const int lineHeight = fontMetrics().height();
    return {contents.left() + kHorizontalMargin, contents.top() + (contents.height() - lineHeight + 1) / 2,
            contents.width() - 2 * kHorizontalMargin, lineHeight};
}

qreal ReadOnlyField::characterX(qsizetype index) const {
    const QFontMetricsF metrics(font());
    index = std::clamp<qsizetype>(index, 0, text_.size());
    if (!drawnByCharacter(text_))
        return metrics.horizontalAdvance(text_.left(index));
    qreal x = 0;
    for (qsizetype i = 0; i < index; ++i)
        x += metrics.horizontalAdvance(text_[i]);
    return x;
}

void ReadOnlyField::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    const QPixmap& background = panel();
    const qreal ratio = background.devicePixelRatio();
    painter.drawPixmap(QPointF(dirty.topLeft()), background,
                       QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));

    painter.setClipRect(contentsArea().intersected(dirty));
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    const QRect line = textRect();
    if (!drawnByCharacter(text_)) {
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text_);
        return;
    }
    const QFontMetricsF metrics(font());
    qreal x = line.left();
    for (const QChar character : std::as_const(text_)) {
        const qreal next = x + metrics.horizontalAdvance(character);
        // Glyphs may reach a pixel past their advance.
        if (next + 1 >= dirty.left() && x - 1 <= dirty.right())
            painter.drawStaticText(QPointF(x, line.top()), glyph(character));
        x = next;
    }
}

void ReadOnlyField::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copyText();
        event->accept();
        return;
    }
    // Enter, Escape and the rest belong to the window.
    event->ignore();
}

void ReadOnlyField::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("&Copy"), this, &ReadOnlyField::copyText);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!text_.isEmpty());
    menu.exec(event->globalPos());
    event->accept();
}

// The style draws the frame of a focused field differently.
void ReadOnlyField::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void ReadOnlyField::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void ReadOnlyField::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
            glyphs_.clear();
            updateGeometry();
            [[fallthrough]];
        case QEvent::PaletteChange:
            forgetPaintCaches();
            update();
            break;
        default:
            break;
    }
    QWidget::changeEvent(event);
}

void ReadOnlyField::resizeEvent(QResizeEvent* event) {
    probe_->setGeometry(rect());
    forgetPaintCaches();
    QWidget::resizeEvent(event);
}

bool ReadOnlyField::drawnByCharacter(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar character) {
        return character.unicode() < 0x0300 && character.direction() != QChar::DirR &&
               character.direction() != QChar::DirAL;
    });
}

void ReadOnlyField::forgetPaintCaches() { panel_ = QPixmap(); }

// Drawn again whenever the style would draw it differently: focus, the window
// active or not, enabled or not.
const QPixmap& ReadOnlyField::panel() {
    const qreal ratio = devicePixelRatioF();
    const QStyleOptionFrame option = probe_->option(*this);
    if (panel_.isNull() || panel_.deviceIndependentSize() != QSizeF(size()) || panel_.devicePixelRatio() != ratio ||
        option.state != panelState_) {
        panel_ = QPixmap(size() * ratio);
        panel_.setDevicePixelRatio(ratio);
        panel_.fill(palette().color(QPalette::Window));
        QPainter painter(&panel_);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, probe_);
        panelState_ = option.state;
    }
    return panel_;
}

const QStaticText& ReadOnlyField::glyph(QChar character) {
    auto found = glyphs_.find(character.unicode());
    if (found == glyphs_.end()) {
        QStaticText text{QString(character)};
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), font());
        found = glyphs_.insert(character.unicode(), text);
    }
    return *found;
}

void ReadOnlyField::copyText() const {
    if (!text_.isEmpty())
        QGuiApplication::clipboard()->setText(text_);
}

}  // namespace ostrel::dialog
