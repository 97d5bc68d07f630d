// A main window on the recording platform, created but not run modally.
#pragma once

#include <memory>

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "settings/SettingsStore.h"
#include "support/DiskFiles.h"
#include "support/FakePlatform.h"
#include "ui/CPulseDlg.h"

namespace ostrel::test {

class DialogFixture : public testing::Test {
protected:
    // Builds the window; settings written to fake.settings() before this are loaded.
    CPulseDlg& openWindow() {
        dialog = std::make_unique<CPulseDlg>(fake.windowServices());
        EXPECT_TRUE(dialog->create());
        dialog->show();
        return *dialog;
    }

    // The settings file as a later run would read it.
    std::unique_ptr<settings::SettingsStore> reopenSettings() const {
        return std::make_unique<settings::SettingsStore>(fake.settingsFilePath(), diskFiles());
    }

    // Lets posted events (the cancel that follows the close command) run.
    static void drainEvents() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }

    FakePlatform fake;
    std::unique_ptr<CPulseDlg> dialog;
};

}  // namespace ostrel::test
