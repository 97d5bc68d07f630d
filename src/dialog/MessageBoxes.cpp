// The message box as Qt draws it.
#include "dialog/MessageBoxes.h"

#include <QMessageBox>
#include <QWidget>

namespace ostrel::dialog {

void QtMessageBoxes::show(QWidget& owner, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption_), QString::fromStdString(text),
                    QMessageBox::Ok, &owner);
    box.exec();
}

}  // namespace ostrel::dialog
