// An edit field with a drop-down list of suggestions, refilled each time it opens.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QComboBox>

namespace ostrel::dialog {

// One entry of the list: `label` is what the list shows, `value` what picking
// it puts into the field. An entry without a value is a note: shown greyed,
// not pickable.
struct Choice {
    std::string label;
    std::string value;
};

using ChoiceSource = std::function<std::vector<Choice>()>;

class DropDownEdit : public QComboBox {
    Q_OBJECT

public:
    explicit DropDownEdit(QWidget* parent);

    // Asked for the choices each time the list opens.
    void setChoiceSource(ChoiceSource source) { source_ = std::move(source); }

    // The field's text, exactly as typed or picked.
    QString text() const;
    void setText(const QString& text);

    // Refills the list from the source, then opens it; the field keeps its text.
    void showPopup() override;

protected:
    // The wheel scrolls what is under the pointer; it never changes the field.
    void wheelEvent(QWheelEvent* event) override;
    // A text too long for the field is shown whole as a tooltip on keyboard focus.
    void focusInEvent(QFocusEvent* event) override;

private:
    void refill();
    void takeValueOf(int index);
    bool textIsClipped() const;

    ChoiceSource source_;
};

}  // namespace ostrel::dialog
