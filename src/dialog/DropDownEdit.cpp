// The port field's widget: an editable combo box whose list is only a helper.
#include "dialog/DropDownEdit.h"

#include "dialog/MiddleElidedEdit.h"

#include <limits>

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

namespace ostrel::dialog {

DropDownEdit::DropDownEdit(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // A long device path keeps its start and its distinctive end in view.
    setLineEdit(new MiddleElidedEdit(this));
    // The text whole, however long: a line edit cuts it at 32767 characters unless told.
    lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    // Typing stays plain typing: no completion from the list, and Enter adds
    // nothing to it.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, &DropDownEdit::takeValueOf);
    // The whole text on hover, however narrow the field.
    connect(this, &QComboBox::editTextChanged, this, [this](const QString& text) { setToolTip(text); });
}

QString DropDownEdit::text() const { return lineEdit()->text(); }

void DropDownEdit::setText(const QString& text) {
    setCurrentIndex(-1);
    setEditText(text);
}

void DropDownEdit::showPopup() {
    refill();
    // The list is as wide as its longest label, however narrow the field.
    QAbstractItemView& list = *view();
    list.setMinimumWidth(list.sizeHintForColumn(0) + 2 * list.frameWidth() +
                         list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list));
    QComboBox::showPopup();
}

void DropDownEdit::refill() {
    const QString typed = text();
    clear();
    auto* items = qobject_cast<QStandardItemModel*>(model());
    for (const Choice& choice : source_ ? source_() : std::vector<Choice>{}) {
        if (choice.value.empty()) {
            addItem(QString::fromStdString(choice.label));
            if (items)
                items->item(count() - 1)->setEnabled(false);
        } else {
            addItem(QString::fromStdString(choice.label), QString::fromStdString(choice.value));
        }
    }
    setText(typed);
}

// The list shows labels; the field takes the value, never the label.
void DropDownEdit::takeValueOf(int index) {
    const QVariant value = itemData(index);
    if (value.isValid())
        setEditText(value.toString());
}

bool DropDownEdit::textIsClipped() const {
    return lineEdit()->fontMetrics().horizontalAdvance(text()) > lineEdit()->contentsRect().width();
}

void DropDownEdit::wheelEvent(QWheelEvent* event) { event->ignore(); }

void DropDownEdit::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    if (event->reason() != Qt::PopupFocusReason && textIsClipped())
        QToolTip::showText(mapToGlobal(QPoint(0, height())), text(), this);
}

}  // namespace ostrel::dialog
