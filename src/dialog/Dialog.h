// A window built from a dialog template, with the dialog behaviour the system
// relies on: data exchange, Enter and Escape, the close command, window timers
// and the window's system menu.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QDialog>
#include <QIcon>

#include "dialog/DropDownEdit.h"

class QAction;
class QMenu;

namespace ostrel::dialog {

class Dialog;

// `caption` as it reads on screen: a single '&' marks the next letter as the
// mnemonic and is dropped, "&&" stands for one '&'.
std::string withoutMnemonic(const std::string& caption);

// Copies between a dialog's controls and the fields bound to them.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saveAndValidate) : dialog_(dialog), saveAndValidate_(saveAndValidate) {}
    bool saveAndValidate() const { return saveAndValidate_; }

    // Saving: the field takes the box's state (0 clear, 1 checked, 2 third state).
    // Loading: a field below 0 or above 2 is first set to 0, then the box takes it.
    void check(int id, std::int32_t& value);
    // The edit's (or drop-down edit's) text, exactly, in both directions.
    void text(int id, std::string& value);

private:
    Dialog& dialog_;
    bool saveAndValidate_;
};

class Dialog : public QDialog {
public:
    // Window commands of the system menu.
    static constexpr unsigned kCommandClose = 0xF060;

    Dialog(int templateId, QWidget* parent);
    ~Dialog() override;

    // Builds the controls and runs OnInitDialog; the window is not shown yet.
    // @return false when the template does not exist.
    bool create();
    // create(), then run modally, centred, until the window ends.
    // @return the end code, QDialog::Accepted or QDialog::Rejected (also when create() failed).
    int runModal();

    int templateId() const { return templateId_; }
    QWidget* item(int id) const;
    std::string itemText(int id) const;
    void setItemText(int id, const std::string& text);
    // Where a drop-down edit gets its list each time it opens.
    void setItemChoiceSource(int id, ChoiceSource source);
    void enableItem(int id, bool enabled);
    int checkState(int id) const;
    void setCheckState(int id, int state);

    // Fields to controls (false) or controls to fields (true) through DoDataExchange.
    bool updateData(bool saveAndValidate);

    // Arms timer `id`: onWindowTimer(id) then runs every `interval` on this
    // window's thread. Setting the same id again replaces it.
    void startWindowTimer(unsigned id, std::chrono::milliseconds interval);
    void stopWindowTimer(unsigned id);

    // The window's system menu (its context menu), or nullptr for a template without one.
    QMenu* systemMenu() const { return systemMenu_; }
    void appendSystemMenuSeparator();
    void appendSystemMenuItem(unsigned command, const std::string& text);
    // Greys out (or restores) the plain item of `command`.
    void enableSystemMenuItem(unsigned command, bool enabled);
    bool isSystemMenuItemEnabled(unsigned command) const;
    // An item with a check mark that the caller sets; a click runs the command.
    void appendSystemMenuCheckItem(unsigned command, const std::string& text, bool checked);
    void checkSystemMenuItem(unsigned command, bool checked);
    // @return whether the item of `command` shows its check mark.
    bool isSystemMenuItemChecked(unsigned command) const;

    // Runs the system-menu command, as a click on its menu item does.
    void sendSystemCommand(unsigned command) { OnSysCommand(command); }

    // Where F1 goes: the application's help command, given the window and the
    // help topic (0x20000 plus the template number).
    using HelpHandler = std::function<void(Dialog& window, unsigned topic)>;
    static void setHelpHandler(HelpHandler handler);
    static constexpr unsigned kHelpTopicBase = 0x20000;

    // The default processing of the accept (Enter), cancel (Escape) and close
    // commands: accept reads the controls and ends the window, cancel ends it
    // without reading them, close ends it as cancel does.
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnClose();

protected:
    virtual void DoDataExchange(DataExchange& exchange);
    // @return true to put the keyboard focus on the first tab stop.
    virtual bool OnInitDialog();
    virtual void onWindowTimer(unsigned id);
    virtual void OnSysCommand(unsigned command);
    // F1 in this window: the help topic of this window's template.
    virtual void onHelpRequest();

    const QIcon& applicationIcon() const { return icon_; }

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void popUpSystemMenu(const QPoint& globalPosition);

    int templateId_;
    bool created_ = false;
    QIcon icon_;
    std::map<int, QWidget*> items_;
    std::map<unsigned, int> timers_;  // our id -> Qt's timer id
    QMenu* systemMenu_ = nullptr;
    std::map<unsigned, QAction*> plainItems_;
    std::map<unsigned, QAction*> checkItems_;
};

}  // namespace ostrel::dialog
