// Builds a window's controls from its template.
#include "dialog/DialogBuilder.h"

#include <vector>

#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialog/DropDownEdit.h"
#include "dialog/ReadOnlyField.h"
#include "dialog/TemplateLayout.h"

namespace ostrel::dialog {
namespace {

constexpr int kLineHeightUnits = 8;

// Rounds as the dialog-unit conversion always has: (a * b + c / 2) / c.
int scaleRounded(int value, int numerator, int denominator) {
    return (value * numerator + denominator / 2) / denominator;
}

// A check box that toggles between checked and clear on a click, also when a
// stored value put it into its third state.
class AutoCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {
        const bool wasChecked = checkState() == Qt::Checked;
        setTristate(false);
        setCheckState(wasChecked ? Qt::Unchecked : Qt::Checked);
    }
};

QWidget* createControl(QDialog& dialog, const res::ControlTemplate& control, const QIcon& icon) {
    using res::ControlKind;
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
        case ControlKind::Edit: {
            if (control.style & res::kReadOnly) {
                auto* field = new ReadOnlyField(&dialog);
                field->setText(text);
                field->setFrame(control.style & res::kBorder);
                return field;
            }
            auto* edit = new QLineEdit(text, &dialog);
            edit->setFrame(control.style & res::kBorder);
            return edit;
        }
        case ControlKind::DropDownEdit: {
            auto* field = new DropDownEdit(&dialog);
            field->setText(text);
            return field;
        }
        case ControlKind::CheckBox:
            return new AutoCheckBox(text, &dialog);
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(text, &dialog);
            // Enter is dispatched by the dialog itself; Qt's own default-button logic stays out.
            button->setAutoDefault(false);
            button->setProperty("isDefaultButton", control.kind == ControlKind::DefPushButton);
            return button;
        }
        case ControlKind::Static: {
            auto* label = new QLabel(&dialog);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // A one-line text (8 units high) stays on one line whatever the font.
            label->setWordWrap(control.height >= 2 * kLineHeightUnits);
            label->setText(control.style & res::kNoPrefix ? text : QString(text).remove(QLatin1Char('&')));
            return label;
        }
        case ControlKind::Icon: {
            auto* label = new QLabel(&dialog);
            label->setPixmap(icon.pixmap(32, 32));
            return label;
        }
        case ControlKind::Custom:
            return new QWidget(&dialog);
    }
    return nullptr;
}

// The room a control needs for its text under the current style and font.
// Edits need room for their frame and a character or two; what they hold
// varies. Multi-line texts, the icon and custom areas keep the template's size.
QSize neededSize(const QWidget& widget, res::ControlKind kind) {
    using res::ControlKind;
    switch (kind) {
        case ControlKind::Edit:
        case ControlKind::DropDownEdit:
            return widget.minimumSizeHint();
        case ControlKind::CheckBox:
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
            return widget.sizeHint();
        case ControlKind::Static:
            if (const auto* label = qobject_cast<const QLabel*>(&widget); label && !label->wordWrap())
                return label->sizeHint();
            return {};
        case ControlKind::Icon:
        case ControlKind::Custom:
            return {};
    }
    return {};
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabetWidth =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX_ = (alphabetWidth / 26 + 1) / 2;
    baseY_ = metrics.height();
}

int DialogUnits::toPixelsX(int units) const { return scaleRounded(units, baseX_, 4); }
int DialogUnits::toPixelsY(int units) const { return scaleRounded(units, baseY_, 8); }

QRect DialogUnits::toPixels(int x, int y, int width, int height) const {
    return {toPixelsX(x), toPixelsY(y), toPixelsX(width), toPixelsY(height)};
}

BuiltControls buildControls(QDialog& dialog, const res::DialogTemplate& dialogTemplate, const QIcon& icon) {
    const DialogUnits units(dialog.font());
    BuiltControls built;
    dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    std::vector<QWidget*> widgets;
    std::vector<QRect> templateRects;
    std::vector<QSize> needed;

    for (const res::ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = createControl(dialog, control, icon);
        QRect geometry = units.toPixels(control.x, control.y, control.width, control.height);
        if (control.kind == res::ControlKind::Icon)
            geometry.setSize(QSize(32, 32));
        widgets.push_back(widget);
        templateRects.push_back(geometry);
        needed.push_back(neededSize(*widget, control.kind));
        if (control.style & res::kTabStop) {
            widget->setFocusPolicy(Qt::StrongFocus);
            built.tabStops.push_back(widget);
        } else {
            widget->setFocusPolicy(Qt::NoFocus);
        }
        if (control.id >= 0) {
            widget->setObjectName(QStringLiteral("item%1").arg(control.id));
            built.byId[control.id] = widget;
        }
    }
    for (std::size_t i = 1; i < built.tabStops.size(); ++i)
        QWidget::setTabOrder(built.tabStops[i - 1], built.tabStops[i]);

    // The desktop's style and font can need more room than the layout was drawn
    // for: controls grow rather than clip their texts, and the window with them.
    const TemplatePlacement placement = placeTemplateControls(
        templateRects, needed, QSize(units.toPixelsX(dialogTemplate.width), units.toPixelsY(dialogTemplate.height)));
    for (std::size_t i = 0; i < widgets.size(); ++i)
        widgets[i]->setGeometry(placement.controls[i]);
    built.clientSize = placement.clientSize;
    return built;
}

}  // namespace ostrel::dialog
