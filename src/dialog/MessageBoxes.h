// Message boxes: modal, OK only, no icon, captioned with the application name.
#pragma once

#include <string>

class QWidget;

namespace ostrel::dialog {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows `text` owned by `owner` and returns when the user has closed it.
    virtual void show(QWidget& owner, const std::string& text) = 0;
};

class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(std::string caption) : caption_(std::move(caption)) {}
    void show(QWidget& owner, const std::string& text) override;

private:
    std::string caption_;
};

}  // namespace ostrel::dialog
