// The pulse shape's keys in the one description of section "Initial": what each
// stored value reads as, which ones cannot be used, that a file without a shape
// keeps none, and that the window and the headless run take them alike.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "headless/HeadlessOptions.h"
#include "res/DialogTemplates.h"
#include "settings/PulseSettings.h"
#include "settings/SettingsStore.h"
#include "support/DialogFixture.h"
#include "support/DiskFiles.h"

namespace ostrel::settings {
namespace {

using namespace std::chrono_literals;
using os::ModemLines;
using pulse::PulseRest;
using pulse::PulseShape;

struct ReadCase {
    const char* name;
    std::string keys;  // lines of [Initial]
    PulseShape expected;
    std::vector<std::string> unreadable;
};

class ReadPulseShape : public testing::TestWithParam<ReadCase> {};

// Both faces' defaults: a shape key reads the same whichever face reads it.
TEST_P(ReadPulseShape, ReadsEachKeyOrFallsBackToItsDefault) {
    const ReadCase& row = GetParam();
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("ostrelo.conf")).toStdString();
    std::ofstream(path) << "[Initial]\nPort=COM4\n" << row.keys;
    const SettingsStore store(path, test::diskFiles());

    for (const PulseSettings& fallback : {windowDefaults(), headlessDefaults()}) {
        std::vector<std::string> unreadable;
        const PulseSettings values = readPulseSettings(store, fallback, &unreadable);
        EXPECT_EQ(values.shape, row.expected);
        EXPECT_EQ(unreadable, row.unreadable);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReadPulseShape,
    testing::Values(ReadCase{"AbsentKeysAreTheInstantDtrPulse", "", {}, {}},
                    ReadCase{"AllThree",
                             "PulseWidth=900\nPulseLine=DTR+RTS\nPulseRest=deasserted\n",
                             {900ms, ModemLines::DtrAndRts, PulseRest::Deasserted},
                             {}},
                    ReadCase{"WordsInAnyCase", "PulseLine=rts\nPulseRest=ASSERTED\n", {0ms, ModemLines::Rts}, {}},
                    ReadCase{"PreTriggerLimitIsUsable", "PreTick=1\nPulseWidth=40\n", {40ms}, {}},
                    // Kept as read: whether it fits Pre-trig is judged at Start.
                    ReadCase{"TooLongForThePreTriggerIsStillRead",
                             "PreTick=1\nPulseWidth=41\nPulseLine=RTS\n",
                             {41ms, ModemLines::Rts},
                             {}},
                    ReadCase{"TooLong", "PulseWidth=901\n", {}, {"PulseWidth=901"}},
                    ReadCase{"NotANumber", "PulseWidth=20 ms\n", {}, {"PulseWidth=20 ms"}},
                    ReadCase{"Negative", "PulseWidth=-5\n", {}, {"PulseWidth=-5"}},
                    ReadCase{"Empty", "PulseWidth=\nPulseRest=\n", {}, {"PulseWidth=", "PulseRest="}},
                    ReadCase{"UnknownLineAndRest",
                             "PulseLine=CTS\nPulseRest=high\nPulseWidth=5\n",
                             {5ms},
                             {"PulseLine=CTS", "PulseRest=high"}}),
    [](const auto& info) { return info.param.name; });

std::string fileText(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

PulseShape shapeIn(const std::string& path) {
    return readPulseSettings(SettingsStore(path, test::diskFiles()), windowDefaults()).shape;
}

TEST(WritePulseShape, AFileThatNeverHadAShapeKeepsNoneAndAChosenOneReadsBack) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("ostrelo.conf")).toStdString();
    PulseSettings values = windowDefaults();
    {
        SettingsStore store(path, test::diskFiles());
        writePulseSettings(store, values);
        ASSERT_TRUE(store.commit());
    }
    EXPECT_EQ(fileText(path).find("\nPulse"), std::string::npos) << fileText(path);

    values.shape = {20ms, ModemLines::Rts, PulseRest::Deasserted};
    {
        SettingsStore store(path, test::diskFiles());
        writePulseSettings(store, values);
        ASSERT_TRUE(store.commit());
    }
    EXPECT_EQ(shapeIn(path), values.shape);

    // Back to the default: stored as such, not left at the last choice.
    values.shape = {};
    {
        SettingsStore store(path, test::diskFiles());
        writePulseSettings(store, values);
        ASSERT_TRUE(store.commit());
    }
    EXPECT_EQ(shapeIn(path), PulseShape{});
    EXPECT_NE(fileText(path).find("PulseLine=DTR\n"), std::string::npos) << fileText(path);
}

class ShapeForBothFaces : public test::DialogFixture {};

// A shape key written under one name and read under another by one of the two
// faces shows here: each key is stored away from its default.
TEST_F(ShapeForBothFaces, WindowAndHeadlessRunTakeTheShapeAlike) {
    const PulseShape stored{100ms, ModemLines::Rts, PulseRest::Deasserted};
    PulseSettings values;
    values.shape = stored;
    for (const ValueKey& key : valueKeys())
        fake.settings().writeString("Initial", key.name, key.write(values));
    ASSERT_TRUE(fake.settings().commit());

    CPulseDlg& window = openWindow();
    EXPECT_EQ(window.m_shape, stored);
    // The caption before the port names the line chosen.
    EXPECT_EQ(window.itemText(res::IDC_PORTLABEL), "to RTS on port:");
    const headless::HeadlessSetup setup = headless::resolveHeadlessSetup({}, reopenSettings().get());
    EXPECT_EQ(setup.chosen.shape, stored);
    EXPECT_TRUE(setup.unreadableShape.empty());
}

// The window says once which values it could not use, after it is up, and keeps
// the file as it is until the user saves.
TEST_F(ShapeForBothFaces, TheWindowSaysOnceWhichShapeValuesItCouldNotUse) {
    fake.settings().writeString("Initial", "PulseWidth", "fast");
    fake.settings().writeString("Initial", "PulseLine", "RTS");
    fake.settings().writeString("Initial", "PulseRest", "high");
    ASSERT_TRUE(fake.settings().commit());
    fake.reloadSettings();

    CPulseDlg& window = openWindow();
    EXPECT_TRUE(fake.messages.empty()) << "shown before the window was up";
    drainEvents();

    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_NE(fake.messages[0].find("PulseWidth=fast cannot"), std::string::npos) << fake.messages[0];
    EXPECT_NE(fake.messages[0].find("PulseRest=high cannot"), std::string::npos) << fake.messages[0];
    EXPECT_EQ(fake.messages[0].find("PulseLine"), std::string::npos) << fake.messages[0];
    EXPECT_EQ(window.m_shape, (PulseShape{0ms, ModemLines::Rts, PulseRest::Asserted}));
}

}  // namespace
}  // namespace ostrel::settings
