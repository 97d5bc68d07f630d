// Section "Initial" as the one description reads and writes it, and the window and
// the headless run taking every key of it the same way.
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "headless/HeadlessOptions.h"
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

}  // namespace
