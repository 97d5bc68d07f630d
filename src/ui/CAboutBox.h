// The About box: names the system, gives its version and says what it does.
#pragma once

#include "dialog/Dialog.h"

class CAboutBox : public ostrel::dialog::Dialog {
public:
    // Built from template 100, owned by `owner` and centred over it.
    explicit CAboutBox(QWidget* owner);
    ~CAboutBox() override;
};
