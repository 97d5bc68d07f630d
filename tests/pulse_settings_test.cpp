// Section "Initial" as the one description reads and writes it, and the window and
// the headless run taking every key of it the same way.
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "headless/HeadlessOptions.h"
#include "res/DialogTemplates.h"
#include "settings/PulseSettings.h"
#include "settings/SettingsStore.h"
#include "support/DialogFixture.h"
#include "support/DiskFiles.h"

using namespace ostrel;

namespace {

// One switch with the window's field and the headless run's value that it sets.
struct KeyCase {
    const char* key;
    std::int32_t CPulseDlg::*windowField;
    std::int32_t settings::PulseSettings::*headlessValue;
};

class SameKeyForBothFaces : public test::DialogFixture, public testing::WithParamInterface<KeyCase> {};

// A key written under one name and read under another by one of the two shows
// here: each key alone is turned the other way from the headless default.
TEST_P(SameKeyForBothFaces, WindowAndHeadlessRunTakeTheKeyAlike) {
    const KeyCase& row = GetParam();
    const std::int32_t headlessDefault = settings::headlessDefaults().*[&] {
        for (const settings::SwitchKey& key : settings::switchKeys())
            if (std::string(key.name) == row.key)
                return key.field;
        ADD_FAILURE() << row.key << " is not a key of the settings";
        return &settings::PulseSettings::pps;
    }();
    const std::int32_t stored = headlessDefault != 0 ? 0 : 1;
    fake.settings().writeString("Initial", "Port", "COM7");
    fake.settings().writeInt("Initial", row.key, stored);
    ASSERT_TRUE(fake.settings().commit());

    CPulseDlg& window = openWindow();
    EXPECT_EQ(window.*row.windowField, stored);

    const headless::HeadlessSetup setup = headless::resolveHeadlessSetup({}, reopenSettings().get());
    EXPECT_EQ(setup.chosen.*row.headlessValue, stored);
    EXPECT_EQ(setup.chosen.port, "COM7");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SameKeyForBothFaces,
    testing::Values(KeyCase{"1PPS", &CPulseDlg::m_b1PPS, &settings::PulseSettings::pps},
                    KeyCase{"Tick", &CPulseDlg::m_bTick, &settings::PulseSettings::tick},
                    KeyCase{"Click", &CPulseDlg::m_bBeep, &settings::PulseSettings::beep},
                    KeyCase{"PreTick", &CPulseDlg::m_bPreTrig, &settings::PulseSettings::preTrigger},
                    KeyCase{"LogPulses", &CPulseDlg::m_bLogPulses, &settings::PulseSettings::logPulses},
                    KeyCase{"Compensate", &CPulseDlg::m_bCompensate, &settings::PulseSettings::compensate},
                    KeyCase{"HoldUnsynchronized", &CPulseDlg::m_bHoldUnsynchronized,
                            &settings::PulseSettings::holdUnsynchronized}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.key); });

// Every key of the description is one of the rows above, so a key added to the
// settings without a way into both faces fails here.
TEST(PulseSettingsTest, EveryKeyIsTakenByBothFaces) {
    const std::set<std::string> covered{
        "1PPS", "Tick", "Click", "PreTick", "LogPulses", "Compensate", "HoldUnsynchronized"};
    for (const settings::SwitchKey& key : settings::switchKeys())
        EXPECT_TRUE(covered.contains(key.name)) << key.name;
}

// Written values, odd ones included, read back as they were, whatever the fallback.
TEST(PulseSettingsTest, ReadsBackWhatItWrote) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("ostrelo.conf")).toStdString();
    const settings::PulseSettings written{" ttyUSB0 ", 5, 0, -1, 1, 1, 0};
    {
        settings::SettingsStore store(path, test::diskFiles());
        settings::writePulseSettings(store, written);
        ASSERT_TRUE(store.commit());
    }
    const settings::SettingsStore reopened(path, test::diskFiles());
    EXPECT_EQ(settings::readPulseSettings(reopened, settings::windowDefaults()), written);
    EXPECT_EQ(settings::readPulseSettings(reopened, settings::headlessDefaults()), written);
}

// A file without the section: the window starts with Tick and Compensate on and
// port COM4; the headless run with nothing on but Compensate, and no port.
TEST(PulseSettingsTest, MissingKeysGiveEachFaceItsDefaults) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("ostrelo.conf")).toStdString();
    std::ofstream(path) << "[Other]\nTick=0\n";
    const settings::SettingsStore store(path, test::diskFiles());
    EXPECT_EQ(settings::readPulseSettings(store, settings::windowDefaults()),
              (settings::PulseSettings{"COM4", 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(settings::readPulseSettings(store, settings::headlessDefaults()),
              (settings::PulseSettings{"", 0, 0, 0, 0, 0, 1}));
}

// One stored text of a switch, as both faces read it.
struct SwitchTextCase {
    const char* name;
    const char* key;
    const char* text;
    std::int32_t on;  // 1 or 0, in the window's field and the headless run's value
    bool unreadable;  // named in the one sentence, and read as off
};

class SwitchTextForBothFaces : public test::DialogFixture, public testing::WithParamInterface<SwitchTextCase> {};

const KeyCase& keyCase(const std::string& key) {
    static const KeyCase cases[] = {
        {"1PPS", &CPulseDlg::m_b1PPS, &settings::PulseSettings::pps},
        {"Tick", &CPulseDlg::m_bTick, &settings::PulseSettings::tick},
        {"Click", &CPulseDlg::m_bBeep, &settings::PulseSettings::beep},
        {"PreTick", &CPulseDlg::m_bPreTrig, &settings::PulseSettings::preTrigger},
        {"LogPulses", &CPulseDlg::m_bLogPulses, &settings::PulseSettings::logPulses},
        {"Compensate", &CPulseDlg::m_bCompensate, &settings::PulseSettings::compensate},
        {"HoldUnsynchronized", &CPulseDlg::m_bHoldUnsynchronized, &settings::PulseSettings::holdUnsynchronized}};
    for (const KeyCase& row : cases)
        if (key == row.key)
            return row;
    ADD_FAILURE() << key << " has no case";
    return cases[0];
}

// The window's check box of `key`, where it has one; 0 for none.
int boxOf(const std::string& key) {
    if (key == "1PPS")
        return res::IDC_1PPS;
    if (key == "Tick")
        return res::IDC_TICK;
    if (key == "Click")
        return res::IDC_BEEP;
    if (key == "PreTick")
        return res::IDC_PRETRIG;
    return 0;
}

// One rule in both faces, whatever the switch; what the user wrote stays in the
// file through the window's Close unless the user turned the switch.
TEST_P(SwitchTextForBothFaces, ReadAlikeAndKeptAsWritten) {
    const SwitchTextCase& row = GetParam();
    const KeyCase& key = keyCase(row.key);
    const std::string entry = std::string(row.key) + "=" + row.text;
    fake.settings().writeString("Initial", "Port", "COM7");
    fake.settings().writeString("Initial", row.key, row.text);
    ASSERT_TRUE(fake.settings().commit());

    const headless::HeadlessSetup setup = headless::resolveHeadlessSetup({}, reopenSettings().get());
    EXPECT_EQ(setup.chosen.*key.headlessValue, row.on);
    EXPECT_EQ(setup.unreadableShape, row.unreadable ? std::vector<std::string>{entry} : std::vector<std::string>{});

    CPulseDlg& window = openWindow();
    EXPECT_EQ(window.*key.windowField, row.on);
    if (const int box = boxOf(row.key); box != 0) {
        EXPECT_EQ(window.checkState(box), row.on);
    }
    window.close();
    drainEvents();
    if (row.unreadable) {
        ASSERT_EQ(fake.messages.size(), 1u);
        EXPECT_EQ(fake.messages[0], "The saved setting " + entry + " cannot be used (" + settings::switchWords() +
                                        "): off is used in its place until another is chosen; the file keeps it as "
                                        "it is.");
    } else {
        EXPECT_TRUE(fake.messages.empty());
    }
    EXPECT_EQ(reopenSettings()->readString("Initial", row.key, "?"), row.text);
}

INSTANTIATE_TEST_SUITE_P(Texts, SwitchTextForBothFaces,
                         testing::Values(SwitchTextCase{"HoldTrue", "HoldUnsynchronized", "true", 1, false},
                                         SwitchTextCase{"HoldYes", "HoldUnsynchronized", "yes", 1, false},
                                         SwitchTextCase{"PpsOn", "1PPS", "on", 1, false},
                                         SwitchTextCase{"CompensateFalse", "Compensate", "false", 0, false},
                                         SwitchTextCase{"TickYes", "Tick", "yes", 1, false},
                                         SwitchTextCase{"TickNoInCapitals", "Tick", "NO", 0, false},
                                         SwitchTextCase{"ClickTwo", "Click", "2", 1, false},
                                         SwitchTextCase{"LogAllBitsSet", "LogPulses", "4294967295", 1, false},
                                         SwitchTextCase{"PreTickMinusOne", "PreTick", "-1", 1, false},
                                         SwitchTextCase{"ClickOff", "Click", "Off", 0, false},
                                         SwitchTextCase{"ClickMaybe", "Click", "maybe", 0, true},
                                         SwitchTextCase{"CompensateDecimal", "Compensate", "1.0", 0, true},
                                         SwitchTextCase{"TickEmpty", "Tick", "", 0, true},
                                         SwitchTextCase{"PpsPast32Bits", "1PPS", "4294967296", 0, true},
                                         SwitchTextCase{"HoldSpaced", "HoldUnsynchronized", " 1", 0, true}),
                         [](const testing::TestParamInfo<SwitchTextCase>& info) {
                             return std::string(info.param.name);
                         });

// The stored text of a switch the user turned is replaced by the plain number.
TEST_F(SwitchTextForBothFaces, ATurnedSwitchIsWrittenAsANumber) {
    fake.settings().writeString("Initial", "Click", "yes");
    fake.settings().writeString("Initial", "Tick", "maybe");
    ASSERT_TRUE(fake.settings().commit());
    CPulseDlg& window = openWindow();
    QTest::mouseClick(window.item(res::IDC_BEEP), Qt::LeftButton);
    QTest::mouseClick(window.item(res::IDC_TICK), Qt::LeftButton);
    window.close();
    drainEvents();
    EXPECT_EQ(reopenSettings()->readString("Initial", "Click", "?"), "0");
    EXPECT_EQ(reopenSettings()->readString("Initial", "Tick", "?"), "1");
}

}  // namespace

namespace {

class WindowSave : public test::DialogFixture {};

std::string fileText(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// What the user wrote in the file comes through the window's Close as it was:
// comments, other sections, unknown keys, the order and a port name longer
// than a line edit holds by default; a switch turned changes its line only.
TEST_F(WindowSave, KeepsWhatTheUserWrote) {
    const std::string longPort = "/dev/serial/by-path/" + std::string(40'000, 'p');
    const std::string written =
        "; my lab's settings\n[Lab]\nBench=3\n\n[Initial]\nTick=0\n# the adapter on the left\nPort=" + longPort +
        "\nMine=kept\nClick=1   ; the beep\n1PPS=0\nPreTick=0\nLogPulses=0\nCompensate=1\n";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(fake.settingsFilePath())).absolutePath()));
    std::ofstream(fake.settingsFilePath()) << written;
    fake.reloadSettings();
    openWindow().close();
    drainEvents();
    EXPECT_EQ(fileText(fake.settingsFilePath()), written);

    fake.reloadSettings();
    CPulseDlg& window = openWindow();
    QTest::mouseClick(window.item(res::IDC_BEEP), Qt::LeftButton);
    window.close();
    drainEvents();
    std::string expected = written;
    expected.replace(expected.find("Click=1"), 7, "Click=0");
    EXPECT_EQ(fileText(fake.settingsFilePath()), expected);
}

}  // namespace
