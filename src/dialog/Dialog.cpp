// The dialog behaviour on Qt: building, data exchange, keys, close, timers and the system menu.
#include "dialog/Dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "dialog/DialogBuilder.h"
#include "dialog/DropDownEdit.h"
#include "dialog/ReadOnlyField.h"
#include "res/Strings.h"

namespace ostrel::dialog {
namespace {

// Gives a template-built window its own command handling in place of QDialog's. create() builds
// the controls, fills the id map and the system menu, then calls OnInitDialog, which loads the
// controls through updateData and DoDataExchange. Keys, the OK button, the window's close button
// and menu entries lead to the virtual OnOK, OnCancel, OnClose and OnSysCommand, where a subclass
// can step in. The help handler is a single one shared by the windows, kept in a function-local
// static.
Dialog::HelpHandler& helpHandler() {
    static Dialog::HelpHandler handler;
    return handler;
}

QIcon loadApplicationIcon() {
    QIcon icon;
    for (const char* file : res::kIconFiles)
        icon.addFile(QString::fromLatin1(file));
    return icon;
}

// Counterpart of Dialog::checkState. A number outside 0 to 2 reads as clear, so setCheckState
// needs no range check.
Qt::CheckState toCheckState(int state) {
    switch (state) {
        case 1:
            return Qt::Checked;
        case 2:
            return Qt::PartiallyChecked;
        default:
            return Qt::Unchecked;
    }
}

}  // namespace

std::string withoutMnemonic(const std::string& caption) {
    std::string plain;
    plain.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // The ++i in the condition steps over the '&', and the character after it is copied
        // without being tested: "&Close" gives "Close", "A&&B" gives "A&B", and a lone '&' at the
        // end is dropped.
        if (caption[i] == '&' && ++i == caption.size())
            break;
        plain += caption[i];
    }
    return plain;
}

void DataExchange::check(int id, std::int32_t& value) {
    if (saveAndValidate_) {
        value = dialog_.checkState(id);
        return;
    }
    if (value < 0 || value > 2)
        value = 0;
    dialog_.setCheckState(id, value);
}

void DataExchange::text(int id, std::string& value) {
    if (saveAndValidate_)
        value = dialog_.itemText(id);
    else
        dialog_.setItemText(id, value);
}

Dialog::Dialog(int templateId, QWidget* parent)
    : QDialog(parent), templateId_(templateId), icon_(loadApplicationIcon()) {}

Dialog::~Dialog() = default;

void Dialog::setHelpHandler(HelpHandler handler) { helpHandler() = std::move(handler); }

bool Dialog::create() {
    if (created_)
        return true;
    const res::DialogTemplate* dialogTemplate = res::findDialogTemplate(templateId_);
    if (!dialogTemplate)
        return false;
    // Set before the build, so that a create() called from within OnInitDialog returns at once
    // instead of building a second set of controls.
    created_ = true;

    Qt::WindowFlags flags = (dialogTemplate->style & res::kAppWindow) ? Qt::Window : Qt::Dialog;
    // A fixed frame with a caption and a close button; no minimise or maximise box.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (dialogTemplate->style & res::kSystemMenu)
        flags |= Qt::WindowSystemMenuHint;
    setWindowFlags(flags);
    setSizeGripEnabled(false);

    BuiltControls built = buildControls(*this, *dialogTemplate, icon_);
    items_ = std::move(built.byId);
    setFixedSize(built.clientSize);
    // Looked up in items_, which must be filled by now. The lambda makes a virtual call, so a
    // subclass's OnOK runs for the button just as it does for Enter.
    if (auto* ok = qobject_cast<QAbstractButton*>(item(res::IDOK)))
        connect(ok, &QAbstractButton::clicked, this, [this] { OnOK(); });

    // The menu has to exist before OnInitDialog runs: the append calls do nothing while
    // systemMenu_ is null, so entries added there would be lost.
    if (dialogTemplate->style & res::kSystemMenu) {
        systemMenu_ = new QMenu(this);
        systemMenu_->addAction(tr("&Close"), this, [this] { OnSysCommand(kCommandClose); });
    }

    if (OnInitDialog() && !built.tabStops.empty())
        built.tabStops.front()->setFocus(Qt::OtherFocusReason);
    return true;
}

int Dialog::runModal() {
    if (!create())
        return QDialog::Rejected;
    // Not moved before: QDialog centres the window over its owner, or on the
    // screen when it has none, and keeps it within the work area.
    return exec();
}

QWidget* Dialog::item(int id) const {
    const auto found = items_.find(id);
    return found == items_.end() ? nullptr : found->second;
}

std::string Dialog::itemText(int id) const {
    // An unknown id gives a null widget, on which each qobject_cast yields null too, so the chain
    // falls through to the empty string. A widget kind added here needs its twin in setItemText,
    // or data exchange would work in one direction only.
    QWidget* widget = item(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text().toStdString();
    if (auto* field = qobject_cast<ReadOnlyField*>(widget))
        return field->text().toStdString();
    if (auto* field = qobject_cast<DropDownEdit*>(widget))
        return field->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    return {};
}

void Dialog::setItemText(int id, const std::string& text) {
    QWidget* widget = item(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(QString::fromStdString(text));
    else if (auto* field = qobject_cast<ReadOnlyField*>(widget))
        field->setText(QString::fromStdString(text));
    else if (auto* field = qobject_cast<DropDownEdit*>(widget))
        field->setText(QString::fromStdString(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(QString::fromStdString(text));
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(QString::fromStdString(text));
}

void Dialog::setItemChoiceSource(int id, ChoiceSource source) {
    if (auto* field = qobject_cast<DropDownEdit*>(item(id)))
        field->setChoiceSource(std::move(source));
}

void Dialog::enableItem(int id, bool enabled) {
    if (QWidget* widget = item(id))
        widget->setEnabled(enabled);
}

int Dialog::checkState(int id) const {
    auto* box = qobject_cast<QCheckBox*>(item(id));
    if (!box)
        return 0;
    switch (box->checkState()) {
        case Qt::Checked:
            return 1;
        case Qt::PartiallyChecked:
            return 2;
        default:
            return 0;
    }
}

void Dialog::setCheckState(int id, int state) {
    if (auto* box = qobject_cast<QCheckBox*>(item(id)))
        box->setCheckState(toCheckState(state));
}

// One DoDataExchange body serves both directions: the exchange object carries the flag, and its
// check and text calls read it to choose which side to copy from.
bool Dialog::updateData(bool saveAndValidate) {
    DataExchange exchange(*this, saveAndValidate);
    DoDataExchange(exchange);
    return true;
}

// Binds nothing by default; an override pairs control ids with its fields.
void Dialog::DoDataExchange(DataExchange&) {}

bool Dialog::OnInitDialog() {
    updateData(false);
    return true;
}

void Dialog::OnOK() {
    if (!updateData(true))
        return;
    accept();
}

void Dialog::OnCancel() { reject(); }

// The window is the context object of the queued call, so the call is dropped if the window is
// destroyed first.
void Dialog::OnClose() {
    // Posted, so that the window ends right after the close handler returns. It
    // ends as a cancel, but not through OnCancel: a window that ignores Escape
    // must still close.
    QMetaObject::invokeMethod(
        this, [this] { reject(); }, Qt::QueuedConnection);
}

void Dialog::OnSysCommand(unsigned command) {
    // Only bits 4 to 15 are compared, so 0xF060 to 0xF06F all mean close. A subclass's own
    // commands must stay out of that range.
    if ((command & 0xFFF0) == kCommandClose)
        OnClose();
}

void Dialog::onHelpRequest() {
    // Template 100, for example, asks for topic 0x20064. Without a handler F1 does nothing.
    if (helpHandler())
        helpHandler()(*this, kHelpTopicBase + static_cast<unsigned>(templateId_));
}

void Dialog::startWindowTimer(unsigned id, std::chrono::milliseconds interval) {
    // Without this, the Qt timer being replaced would keep running with no entry left to stop it
    // by.
    stopWindowTimer(id);
    timers_[id] = startTimer(interval, Qt::PreciseTimer);
}

void Dialog::stopWindowTimer(unsigned id) {
    const auto found = timers_.find(id);
    if (found == timers_.end())
        return;
    killTimer(found->second);
    timers_.erase(found);
}

void Dialog::onWindowTimer(unsigned) {}

void Dialog::timerEvent(QTimerEvent* event) {
    // Maps Qt's timer id back to ours. The loop must end right after the handler, which may start
    // or stop timers and so change the map being walked. Timers not in the map go on to QDialog.
    for (const auto& [id, qtTimerId] : timers_) {
        if (qtTimerId == event->timerId()) {
            onWindowTimer(id);
            return;
        }
    }
    QDialog::timerEvent(event);
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    // The Enter key of the numeric keypad carries KeypadModifier, so that bit is left out; with
    // Ctrl, Alt, Shift or Meta held the key is not taken as a command.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!plain)
                break;
            // With the focus on a push button Enter presses it; elsewhere it is the accept command.
            if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled())
                button->click();
            else
                OnOK();
            return;
        case Qt::Key_Escape:
            if (!plain)
                break;
            OnCancel();
            return;
        case Qt::Key_F1:
            if (!plain)
                break;
            onHelpRequest();
            return;
        case Qt::Key_F10:
            // Shift must be the only modifier. Otherwise, or without a system menu, the key goes
            // on to QWidget.
            if (event->modifiers() != Qt::ShiftModifier || !systemMenu_)
                break;
            popUpSystemMenu(mapToGlobal(QPoint(0, 0)));
            return;
        default:
            break;
    }
    // Past QDialog's own Enter and Escape handling, which the cases above replace.
    QWidget::keyPressEvent(event);
}

void Dialog::closeEvent(QCloseEvent* event) {
    // The window manager's close is the close command; it ends the window itself.
    event->ignore();
    // As the event was ignored, Qt does not close the window itself: an OnClose override that does
    // nothing keeps it open.
    OnClose();
}

void Dialog::contextMenuEvent(QContextMenuEvent* event) {
    if (!systemMenu_)
        return QDialog::contextMenuEvent(event);
    popUpSystemMenu(event->globalPos());
}

// Both callers test systemMenu_ first, as it is null for a template without the system menu style.
// popup() returns at once; the chosen entry arrives later through its action.
void Dialog::popUpSystemMenu(const QPoint& globalPosition) { systemMenu_->popup(globalPosition); }

void Dialog::appendSystemMenuSeparator() {
    if (systemMenu_)
        systemMenu_->addSeparator();
}

// A command appended twice keeps only its newest action in the map, and later calls act on that
// one. The built-in Close entry is not in the map, so enableSystemMenuItem cannot grey it.
void Dialog::appendSystemMenuItem(unsigned command, const std::string& text) {
    if (systemMenu_)
        plainItems_[command] =
            systemMenu_->addAction(QString::fromStdString(text), this, [this, command] { OnSysCommand(command); });
}

void Dialog::appendSystemMenuCheckItem(unsigned command, const std::string& text, bool checked) {
    if (!systemMenu_)
        return;
    QAction* action = systemMenu_->addAction(QString::fromStdString(text));
    action->setCheckable(true);
    action->setChecked(checked);
    // The command decides the mark: a click only asks for it.
    connect(action, &QAction::triggered, this, [this, command, action] {
        // Qt has already flipped the mark when triggered arrives, so this flips it back: a click
        // on a clear item sets it, this line clears it, and the command may then set it through
        // checkSystemMenuItem. setChecked does not emit triggered, so nothing recurses.
        action->setChecked(!action->isChecked());
        OnSysCommand(command);
    });
    checkItems_[command] = action;
}

void Dialog::checkSystemMenuItem(unsigned command, bool checked) {
    if (const auto found = checkItems_.find(command); found != checkItems_.end())
        found->second->setChecked(checked);
}

void Dialog::enableSystemMenuItem(unsigned command, bool enabled) {
    if (const auto found = plainItems_.find(command); found != plainItems_.end())
        found->second->setEnabled(enabled);
}

// Looks at plain items only: a check item's command, kept in checkItems_, gives false just as an
// unknown one does.
bool Dialog::isSystemMenuItemEnabled(unsigned command) const {
    const auto found = plainItems_.find(command);
    return found != plainItems_.end() && found->second->isEnabled();
}

bool Dialog::isSystemMenuItemChecked(unsigned command) const {
    const auto found = checkItems_.find(command);
    return found != checkItems_.end() && found->second->isChecked();
}

}  // namespace ostrel::dialog
