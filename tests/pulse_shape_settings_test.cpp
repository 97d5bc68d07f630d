// The pulse shape's keys in the settings file: what each stored value reads
// as, which ones cannot be used, and that a file without a shape keeps none.
#include "ui/PulseShapeSettings.h"

#include <fstream>
#include <sstream>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/SettingsStore.h"

namespace ostrel::ui {
namespace {

using namespace std::chrono_literals;
using platform::ModemLines;
using timing::PulseRest;
using timing::PulseShape;

struct ReadCase {
    const char* name;
    std::string keys;  // lines of [Initial]
    bool preTrigger;
    PulseShape expected;
    std::vector<std::string> unreadable;
};

class ReadPulseShape : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadPulseShape, ReadsEachKeyOrFallsBackToItsDefault) {
    const ReadCase& row = GetParam();
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("ostrelo.conf")).toStdString();
    std::ofstream(path) << "[Initial]\nPort=COM4\n" << row.keys;
    const platform::SettingsStore store(path);

    const PulseShapeReading reading = readPulseShape(store, row.preTrigger);

    EXPECT_EQ(reading.shape, row.expected);
    EXPECT_EQ(reading.unreadable, row.unreadable);
    EXPECT_EQ(unreadableShapeText(reading).empty(), row.unreadable.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReadPulseShape,
    testing::Values(
        ReadCase{"AbsentKeysAreTheInstantDtrPulse", "", false, {}, {}},
        ReadCase{"AllThree", "PulseWidth=900\nPulseLine=DTR+RTS\nPulseRest=deasserted\n", false,
                 {900ms, ModemLines::DtrAndRts, PulseRest::Deasserted}, {}},
        ReadCase{"WordsInAnyCase", "PulseLine=rts\nPulseRest=ASSERTED\n", false, {0ms, ModemLines::Rts}, {}},
        ReadCase{"PreTriggerLimitIsUsable", "PulseWidth=40\n", true, {40ms}, {}},
        ReadCase{"TooLongForThePreTrigger", "PulseWidth=41\nPulseLine=RTS\n", true, {0ms, ModemLines::Rts},
                 {"PulseWidth=41"}},
        ReadCase{"TooLong", "PulseWidth=901\n", false, {}, {"PulseWidth=901"}},
        ReadCase{"NotANumber", "PulseWidth=20 ms\n", false, {}, {"PulseWidth=20 ms"}},
        ReadCase{"Negative", "PulseWidth=-5\n", false, {}, {"PulseWidth=-5"}},
        ReadCase{"Empty", "PulseWidth=\nPulseRest=\n", false, {}, {"PulseWidth=", "PulseRest="}},
        ReadCase{"UnknownLineAndRest", "PulseLine=CTS\nPulseRest=high\nPulseWidth=5\n", false, {5ms},
                 {"PulseLine=CTS", "PulseRest=high"}}),
    [](const auto& info) { return info.param.name; });

std::string fileText(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

TEST(WritePulseShape, AFileThatNeverHadAShapeKeepsNoneAndAChosenOneReadsBack) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("ostrelo.conf")).toStdString();
    {
        platform::SettingsStore store(path);
        store.writeString("Initial", "Port", "COM4");
        writePulseShape(store, {});
        store.commit();
    }
    EXPECT_EQ(fileText(path).find("Pulse"), std::string::npos) << fileText(path);

    const PulseShape chosen{20ms, ModemLines::Rts, PulseRest::Deasserted};
    {
        platform::SettingsStore store(path);
        writePulseShape(store, chosen);
        store.commit();
    }
    EXPECT_EQ(readPulseShape(platform::SettingsStore(path), true).shape, chosen);

    // Back to the default: stored as such, not left at the last choice.
    {
        platform::SettingsStore store(path);
        writePulseShape(store, {});
        store.commit();
    }
    EXPECT_EQ(readPulseShape(platform::SettingsStore(path), false).shape, PulseShape{});
    EXPECT_NE(fileText(path).find("PulseLine=DTR\n"), std::string::npos) << fileText(path);
}

}  // namespace
}  // namespace ostrel::ui
