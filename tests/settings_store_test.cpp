// The settings file: fallbacks for what is missing or damaged, exact round-trips, and a
// replace that never leaves a half-written file.
#include "settings/SettingsStore.h"

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/DiskFiles.h"
#include "support/FileSizeCap.h"

namespace ostrel::settings {
namespace {

using namespace std::string_literals;

// No test file or round-trip value here holds 77, so a result of 77 can only mean that the store
// gave the fallback.
constexpr std::int32_t INT_FALLBACK = 77;
// Not empty on purpose of the comparison: a key that is present with an empty value gives "", and
// a missing one gives this text.
const std::string STRING_FALLBACK = "fallback";
// The s suffix makes a std::string of the literal's full length; built from a plain char pointer,
// it would end at the first NUL byte and lose everything behind it.
const std::string GARBAGE_FILE = "\x01\xff\xfe garbage = [\n\0\0 zz[[\n=\n"s;

// Every test gets its own folder, and no Qt message may be printed along the way.
class SettingsStoreTest : public testing::Test {
protected:
    // The message list outlives each test, so it is emptied before the handler that fills it goes
    // in. If the folder is not valid, the assertion leaves SetUp early with previousHandler_ still
    // null; GoogleTest runs TearDown all the same, and installing a null handler gives Qt its
    // default one back.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        messages().clear();
        previousHandler_ = qInstallMessageHandler(&SettingsStoreTest::recordMessage);
    }
    // The old handler returns before the recorded messages are looked at, so nothing more is added
    // during the loop. Each message becomes a failure of its own, which makes silence a condition
    // of every test on this fixture, including those that expect a commit to fail.
    void TearDown() override {
        qInstallMessageHandler(previousHandler_);
        for (const QString& message : messages()) {
            ADD_FAILURE() << "Qt printed: " << message.toStdString();
        }
    }

    std::string pathOf(const QString& name) const { return folder_.filePath(name).toStdString(); }
    std::string configPath() const { return pathOf(QStringLiteral("ostrelo.conf")); }

    // The assertions leave only this helper, not the test that called it: after a failed write the
    // test is marked failed but goes on. The length is passed along, so NUL bytes are written too,
    // and without the Text flag line ends stay as given. The file is closed when `file` goes out
    // of scope, before a store opens it.
    static void writeFile(const std::string& path, const std::string& bytes) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
    }
    // A file that is missing or cannot be opened gives the marker "<unreadable>" instead of a
    // failure. The damaged-file tests compare with that marker to show that no backup was made.
    static std::string readFile(const std::string& path) {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<unreadable>";
    }
    // Hidden brings in names that open with a dot, and System brings in links that lead nowhere;
    // without it, the link to a file not yet there would be missing from the list before a commit
    // and present after it. Only the top level is listed, not what is inside subfolders.
    QStringList folderEntries() const {
        return QDir(folder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // Qt's handler is a plain function pointer with no object to go with it, so the list has to be
    // static rather than a member of the fixture.
    static std::vector<QString>& messages() {
        static std::vector<QString> recorded;
        return recorded;
    }
    // The message type is dropped: a debug line fails the test just as a warning does.
    static void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text) { messages().push_back(text); }

    // GoogleTest builds a new fixture for each test, so each gets a fresh folder, deleted with its
    // contents when the fixture goes.
    QTemporaryDir folder_;
    QtMessageHandler previousHandler_ = nullptr;
};

// Works for any case type with a `name` member. GoogleTest needs these names to be unique within a
// table and free of spaces and punctuation, which is why the rows are named in one run of words.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// ---- Reading a file as it stands -------------------------------------------------------

struct ReadIntCase {
    const char* name;
    std::optional<std::string> fileText;  // no file at all when empty
    std::int32_t expected;
};

// WithParamInterface adds only the parameter. TestWithParam would bring a second testing::Test
// base beside the one SettingsStoreTest already has.
class ReadInt : public SettingsStoreTest, public testing::WithParamInterface<ReadIntCase> {};

// A row without text writes no file, so the store is built on a path where nothing exists; that is
// a different case from an existing file that lacks the key.
TEST_P(ReadInt, GivesTheNumberOrTheFallback) {
    if (GetParam().fileText) {
        writeFile(configPath(), *GetParam().fileText);
    }
    SettingsStore store(configPath(), test::diskFiles());
    EXPECT_EQ(store.readInt("Initial", "1PPS", INT_FALLBACK), GetParam().expected);
}

// The reader takes unsigned decimal digits that fit 32 bits and returns the same bits as signed:
// 4294967295 gives -1, while 4294967296 gives the fallback rather than wrapping to 0. A sign is
// refused, even in "-1", since negative numbers are stored in their unsigned form. Blanks around
// an unquoted value are dropped before the digits are read, but quoted ones belong to the value,
// so " 7" is no number.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadInt,
    testing::Values(ReadIntCase{"MissingFile", std::nullopt, INT_FALLBACK},
                    ReadIntCase{"MissingKey", "[Initial]\nPort=COM4\n", INT_FALLBACK},
                    ReadIntCase{"KeyInAnotherSection", "[Other]\n1PPS=2\n", INT_FALLBACK},
                    ReadIntCase{"SmallNumber", "[Initial]\n1PPS=2\n", 2}, ReadIntCase{"Zero", "[Initial]\n1PPS=0\n", 0},
                    ReadIntCase{"LargestUnsignedReadsAsMinusOne", "[Initial]\n1PPS=4294967295\n", -1},
                    ReadIntCase{"UnquotedSpacesAreNotPartOfTheValue", "[Initial]\n1PPS = 7 \n", 7},
                    ReadIntCase{"QuotedSpaceIsNotANumber", "[Initial]\n1PPS=\" 7\"\n", INT_FALLBACK},
                    ReadIntCase{"Letters", "[Initial]\n1PPS=abc\n", INT_FALLBACK},
                    ReadIntCase{"EmptyValue", "[Initial]\n1PPS=\n", INT_FALLBACK},
                    ReadIntCase{"Negative", "[Initial]\n1PPS=-1\n", INT_FALLBACK},
                    ReadIntCase{"PlusSign", "[Initial]\n1PPS=+5\n", INT_FALLBACK},
                    ReadIntCase{"TrailingLetters", "[Initial]\n1PPS=12abc\n", INT_FALLBACK},
                    ReadIntCase{"OneAbove32Bits", "[Initial]\n1PPS=4294967296\n", INT_FALLBACK},
                    ReadIntCase{"TwentyDigits", "[Initial]\n1PPS=99999999999999999999\n", INT_FALLBACK},
                    ReadIntCase{"CommaList", "[Initial]\n1PPS=1,2\n", INT_FALLBACK},
                    ReadIntCase{"GarbageFile", GARBAGE_FILE, INT_FALLBACK}),
    caseName<ReadIntCase>);

struct ReadStringCase {
    const char* name;
    std::optional<std::string> fileText;  // no file at all when empty
    std::string expected;
};

class ReadString : public SettingsStoreTest, public testing::WithParamInterface<ReadStringCase> {};

TEST_P(ReadString, GivesTheTextOrTheFallback) {
    if (GetParam().fileText) {
        writeFile(configPath(), *GetParam().fileText);
    }
    SettingsStore store(configPath(), test::diskFiles());
    EXPECT_EQ(store.readString("Initial", "Port", STRING_FALLBACK), GetParam().expected);
}

// An empty value is an answer here, whereas readInt gives its fallback for one. In the escape row,
// the backslash and the two-byte character after it go, then the backslash and the three-byte one,
// leaving "a" and "b". That literal is split before "b" because b is a hex digit and the compiler
// would read it into the \xAC escape.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadString,
    testing::Values(ReadStringCase{"MissingFile", std::nullopt, STRING_FALLBACK},
                    ReadStringCase{"MissingKey", "[Initial]\n1PPS=1\n", STRING_FALLBACK},
                    ReadStringCase{"PlainValue", "[Initial]\nPort=COM4\n", "COM4"},
                    ReadStringCase{"EmptyValueIsNotMissing", "[Initial]\nPort=\n", ""},
                    ReadStringCase{"QuotedSpacesAreKept", "[Initial]\nPort=\"  COM4 \"\n", "  COM4 "},
                    ReadStringCase{"UnquotedSpacesAreDropped", "[Initial]\nPort =  COM4  \n", "COM4"},
                    ReadStringCase{"HandWrittenCommasJoinTheItems", "[Initial]\nPort=COM1, COM2\n", "COM1,COM2"},
                    // An unknown escape drops the character, all its bytes: never half of one.
                    ReadStringCase{"UnknownEscapeDropsAWholeCharacter",
                                   "[Initial]\nPort=a\\\xDE\x93\\\xE2\x82\xAC"
                                   "b\n",
                                   "ab"},
                    ReadStringCase{"GarbageFile", GARBAGE_FILE, STRING_FALLBACK}),
    caseName<ReadStringCase>);

// ---- Writing and reading back ----------------------------------------------------------

struct StringRoundTripCase {
    const char* name;
    std::string value;
};

class StringRoundTrip : public SettingsStoreTest, public testing::WithParamInterface<StringRoundTripCase> {};

// The first store is gone before the second opens the file, so the value can only come from the
// disk and not from what the writer held in memory.
TEST_P(StringRoundTrip, ReadsBackExactly) {
    {
        SettingsStore store(configPath(), test::diskFiles());
        store.writeString("Initial", "Port", GetParam().value);
        ASSERT_TRUE(store.commit());
    }
    SettingsStore reopened(configPath(), test::diskFiles());
    EXPECT_EQ(reopened.readString("Initial", "Port", STRING_FALLBACK), GetParam().value);
}

// Files written by earlier versions, which left the format to QSettings, read the same;
// and what is written now reads the same to them.
TEST_P(StringRoundTrip, MatchesTheFormatOfQSettings) {
    const QString path = QString::fromStdString(configPath());
    {
        // QSettings writes its changes out when it is destroyed, so this block has to end before
        // the store reads the file.
        QSettings earlier(path, QSettings::IniFormat);
        earlier.setValue(QStringLiteral("Initial/Port"), QString::fromStdString(GetParam().value));
    }
    EXPECT_EQ(SettingsStore(configPath(), test::diskFiles()).readString("Initial", "Port", STRING_FALLBACK),
              GetParam().value);

    // The store leaves a line alone when its value has not changed. With the first file still
    // there, the commit below would keep the line QSettings wrote, and the second half would only
    // show QSettings reading itself.
    QFile::remove(path);
    {
        SettingsStore store(configPath(), test::diskFiles());
        store.writeString("Initial", "Port", GetParam().value);
        ASSERT_TRUE(store.commit());
    }
    const QSettings earlier(path, QSettings::IniFormat);
    EXPECT_EQ(earlier.value(QStringLiteral("Initial/Port")).toString().toStdString(), GetParam().value);
}

// The values are those an INI format has to quote or escape. A leading @ marks encoded types in
// QSettings, so a plain text that opens with one needs care. The control-character literal is
// split so that "1" and "f" stay characters of their own: both are hex digits and would otherwise
// join the \x escape before them, a trap that a reader of \x escapes in the file meets as well.
INSTANTIATE_TEST_SUITE_P(Values, StringRoundTrip,
                         testing::Values(StringRoundTripCase{"SpacePaddedPort", "  COM4 "},
                                         StringRoundTripCase{"OnlySpaces", "   "}, StringRoundTripCase{"Empty", ""},
                                         StringRoundTripCase{"Commas", "a,b, c"},
                                         StringRoundTripCase{"IniPunctuation", "k=v;x \"q\" back\\slash"},
                                         StringRoundTripCase{"NonAscii", "Ünïcödé ☃ °"},
                                         StringRoundTripCase{"LeadingAtSign", "@Variant(x)"},
                                         StringRoundTripCase{"LineBreak", "one\ntwo"},
                                         StringRoundTripCase{"ControlCharactersAndDigits",
                                                             "a\x01"
                                                             "1\x1f"
                                                             "f\t9"}),
                         caseName<StringRoundTripCase>);

struct IntRoundTripCase {
    const char* name;
    std::int32_t value;
};

class IntRoundTrip : public SettingsStoreTest, public testing::WithParamInterface<IntRoundTripCase> {};

TEST_P(IntRoundTrip, ReadsBackExactly) {
    {
        SettingsStore store(configPath(), test::diskFiles());
        store.writeInt("Initial", "1PPS", GetParam().value);
        ASSERT_TRUE(store.commit());
    }
    SettingsStore reopened(configPath(), test::diskFiles());
    EXPECT_EQ(reopened.readInt("Initial", "1PPS", INT_FALLBACK), GetParam().value);
}

// The reader refuses a minus sign, so the two negative rows pass only if they are stored unsigned:
// -1 goes out as 4294967295 and comes back by its bits.
INSTANTIATE_TEST_SUITE_P(Values, IntRoundTrip,
                         testing::Values(IntRoundTripCase{"Zero", 0}, IntRoundTripCase{"MinusOne", -1},
                                         IntRoundTripCase{"LargestSigned", INT32_MAX},
                                         IntRoundTripCase{"SmallestSigned", INT32_MIN}),
                         caseName<IntRoundTripCase>);

// Pins the exact bytes. The port is quoted because its outer blanks would be dropped on reading
// otherwise, -1 is in its unsigned form, and 1PPS stands before Port although Port was set first:
// new keys do not follow the order of the calls.
TEST_F(SettingsStoreTest, WritesAPlainIniFile) {
    SettingsStore store(configPath(), test::diskFiles());
    store.writeString("Initial", "Port", "  COM4 ");
    store.writeInt("Initial", "1PPS", -1);
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(readFile(configPath()), "[Initial]\n1PPS=4294967295\nPort=\"  COM4 \"\n");
}

// Values written but not committed are seen by reads on the same store and by nobody else. The
// store is destroyed before the file is looked for, so its destructor must not save either.
TEST_F(SettingsStoreTest, NothingReachesTheDiskBeforeCommit) {
    {
        SettingsStore store(configPath(), test::diskFiles());
        store.writeString("Initial", "Port", "COM4");
        store.writeInt("Initial", "1PPS", 1);
        EXPECT_EQ(store.readString("Initial", "Port", STRING_FALLBACK), "COM4");
        EXPECT_EQ(store.readInt("Initial", "1PPS", INT_FALLBACK), 1);
        // QSettings saves from the event loop by itself; running the loop here would let a delayed
        // write of that kind reach the disk and fail the check below.
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(configPath())));
}

// Covers a key in another section, the key that is replaced, and a neighbour in the same section.
// The list was written by hand as "a, b" and reads as "a,b", because the blank after an unquoted
// comma is not part of the item.
TEST_F(SettingsStoreTest, CommitKeepsWhatItDidNotWrite) {
    writeFile(configPath(), "[Other]\nKeep=yes\n\n[Initial]\nPort=COM1\nList=a, b\n");
    {
        SettingsStore store(configPath(), test::diskFiles());
        store.writeString("Initial", "Port", "COM2");
        ASSERT_TRUE(store.commit());
    }
    SettingsStore reopened(configPath(), test::diskFiles());
    EXPECT_EQ(reopened.readString("Other", "Keep", STRING_FALLBACK), "yes");
    EXPECT_EQ(reopened.readString("Initial", "Port", STRING_FALLBACK), "COM2");
    EXPECT_EQ(reopened.readString("Initial", "List", STRING_FALLBACK), "a,b");
}

// A byte-order mark is taken as one only at the start of the file; further down it
// belongs to the key it opens, and a save that moves that key to the top keeps it so.
TEST_F(SettingsStoreTest, AKeyThatOpensWithAByteOrderMarkSurvivesASave) {
    const std::string key = "\xEF\xBB\xBFKey";
    // The empty first line keeps the mark away from the start of the file, where it would be taken
    // as the file's own. The key stands before any section header, which is why it is read with an
    // empty section name.
    writeFile(configPath(), "\n" + key + "=yes\n[Initial]\nPort=COM1\n");
    {
        SettingsStore store(configPath(), test::diskFiles());
        ASSERT_EQ(store.readString("", key, STRING_FALLBACK), "yes");
        store.writeString("Initial", "Port", "COM2");
        ASSERT_TRUE(store.commit());
    }
    const SettingsStore reopened(configPath(), test::diskFiles());
    EXPECT_EQ(reopened.readString("", key, STRING_FALLBACK), "yes");
    // Had the mark been stripped on the way, the value would now be found under the bare name.
    EXPECT_EQ(reopened.readString("", "Key", STRING_FALLBACK), STRING_FALLBACK);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(configPath() + ".bak"))) << "the saved file reads as damaged";
}

// ---- What the user wrote --------------------------------------------------------------

struct EditCase {
    const char* name;
    std::string before;
    // Values are text even for keys that hold numbers, since the rows go through writeString.
    // Listing a value the file already has is how a row asks for a line to be left alone.
    std::vector<std::pair<std::string, std::string>> written;  // "Section/Key", value
    std::string after;
};

class SavedInPlace : public SettingsStoreTest, public testing::WithParamInterface<EditCase> {};

// A save changes the lines of the values that changed and adds the new keys;
// every other byte stays as the user wrote it.
TEST_P(SavedInPlace, KeepsEveryOtherByte) {
    const EditCase& row = GetParam();
    writeFile(configPath(), row.before);
    SettingsStore store(configPath(), test::diskFiles());
    for (const auto& [name, value] : row.written) {
        // Splits at the first slash, so "Initial/Port" gives "Initial" and "Port". Each name in
        // the table needs a slash: without one, find gives npos, npos + 1 wraps to 0, and the
        // whole name would serve as both section and key.
        const std::size_t slash = name.find('/');
        store.writeString(name.substr(0, slash), name.substr(slash + 1), value);
    }
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(readFile(configPath()), row.after);
    // Comments, repeated keys, repeated sections and a missing last line end do not count as
    // damage, so none of these rows may cause a backup.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(configPath() + ".bak")));
    for (const auto& [name, value] : row.written) {
        const std::size_t slash = name.find('/');
        // A new store for each value reads the file as saved, showing that the edited line is also
        // the one a reader picks, as with a key that occurs twice.
        EXPECT_EQ(SettingsStore(configPath(), test::diskFiles())
                      .readString(name.substr(0, slash), name.substr(slash + 1), STRING_FALLBACK),
                  value)
            << name;
    }
}

const std::string kLongValue(40'000, 'x');

// Only the value's own characters are replaced: in the first row COM1 becomes COM2 while the
// indent, the blanks round the equals sign and ";was COM0" stay. A new key goes straight after its
// section's last key, ahead of the blank line and the comment that lead to the next section. A new
// section at the end first completes an unfinished last line, then leaves one blank line. Added
// lines take the file's own line ends, so a CR LF file gets "Tick=1" with CR LF.
INSTANTIATE_TEST_SUITE_P(
    Files, SavedInPlace,
    testing::Values(
        EditCase{"CommentsOrderAndSpacingKept",
                 "; mine\n[Other]\nZ=1\nA=2\n\n[Initial]\n# the port\n  Port = COM1   ;was COM0\nUnknown=x\nTick=1\n",
                 {{"Initial/Port", "COM2"}, {"Initial/Tick", "1"}},
                 "; mine\n[Other]\nZ=1\nA=2\n\n[Initial]\n# the port\n  Port = COM2   ;was COM0\nUnknown=x\nTick=1\n"},
        EditCase{"ANewKeyAfterItsSectionsLastKey",
                 "[Initial]\nPort=COM1\n\n; the next one\n[Other]\nA=1\n",
                 {{"Initial/Tick", "0"}},
                 "[Initial]\nPort=COM1\nTick=0\n\n; the next one\n[Other]\nA=1\n"},
        EditCase{"ANewSectionAtTheEnd",
                 "; only a comment",
                 {{"Initial/Port", "COM1"}, {"Initial/1PPS", "1"}},
                 "; only a comment\n\n[Initial]\n1PPS=1\nPort=COM1\n"},
        EditCase{"WindowsLineEndsKept",
                 "[Initial]\r\nPort=COM1\r\n",
                 {{"Initial/Port", "COM2"}, {"Initial/Tick", "1"}},
                 "[Initial]\r\nPort=COM2\r\nTick=1\r\n"},
        EditCase{"TheLastOfARepeatedKeyIsTheOneChanged",
                 "[Initial]\nPort=A\nPort=B\n",
                 {{"Initial/Port", "C"}},
                 "[Initial]\nPort=A\nPort=C\n"},
        EditCase{"ARepeatedSectionGetsTheKeyInItsLastPart",
                 "[Initial]\nA=1\n[Other]\nB=1\n[Initial]\nC=1\n",
                 {{"Initial/D", "1"}},
                 "[Initial]\nA=1\n[Other]\nB=1\n[Initial]\nC=1\nD=1\n"},
        EditCase{"AnUnchangedValueKeepsItsSpelling",
                 "[Initial]\nPort=\"COM1\"\nTick = 1\n",
                 {{"Initial/Port", "COM1"}, {"Initial/Tick", "1"}},
                 "[Initial]\nPort=\"COM1\"\nTick = 1\n"},
        EditCase{"AQuotedValueBeforeBlanksIsUnchanged",
                 "[Initial]\nPort=\"COM1\" \t\n",
                 {{"Initial/Port", "COM1"}},
                 "[Initial]\nPort=\"COM1\" \t\n"},
        EditCase{"ALongValueIsKeptWhole",
                 "[Initial]\nPort=" + kLongValue + "\nTick=1\n",
                 {{"Initial/Tick", "0"}},
                 "[Initial]\nPort=" + kLongValue + "\nTick=0\n"}),
    caseName<EditCase>);

// ---- Damaged files --------------------------------------------------------------------

struct DamagedFileCase {
    const char* name;
    std::string fileText;
    std::string port;   // STRING_FALLBACK when unreadable
    std::int32_t tick;  // INT_FALLBACK when unreadable
    // Whether the first commit must leave the old bytes in the .bak file. That can be so even
    // where both values were read, as with a stray NUL byte.
    bool keptAsBackup;
};

class DamagedFile : public SettingsStoreTest, public testing::WithParamInterface<DamagedFileCase> {
protected:
    std::string backupPath() const { return configPath() + ".bak"; }
};

// The damaged text is read, then saved with one more key, then read again: what could be recovered
// must be the same before and after the save, and a backup must hold the old file byte for byte.
TEST_P(DamagedFile, KeepsWhatCanBeReadAndTheOldFileBesideTheNew) {
    const DamagedFileCase& row = GetParam();
    writeFile(configPath(), row.fileText);
    SettingsStore store(configPath(), test::diskFiles());
    EXPECT_EQ(store.readString("Initial", "Port", STRING_FALLBACK), row.port);
    EXPECT_EQ(store.readInt("Initial", "Tick", INT_FALLBACK), row.tick);
    // Damage is not a load problem: that is kept for a file that cannot be read at all, and it
    // would block the commit. The text after << is evaluated only when the check fails, so the
    // empty optional is not dereferenced.
    EXPECT_FALSE(store.loadProblem()) << *store.loadProblem();

    // No row's file has this key, so there is something to save in every row, even in the
    // undamaged ones.
    store.writeInt("Initial", "1PPS", 1);
    ASSERT_TRUE(store.commit());
    ASSERT_TRUE(store.commit());  // the file is whole now: no second backup over the first

    // If the second commit had made a backup again, this would find the repaired text instead of
    // the original. For undamaged files the marker shows that there is no .bak file.
    EXPECT_EQ(readFile(backupPath()), row.keptAsBackup ? row.fileText : "<unreadable>");
    const SettingsStore reopened(configPath(), test::diskFiles());
    EXPECT_EQ(reopened.readString("Initial", "Port", STRING_FALLBACK), row.port);
    EXPECT_EQ(reopened.readInt("Initial", "Tick", INT_FALLBACK), row.tick);
    EXPECT_EQ(reopened.readInt("Initial", "1PPS", INT_FALLBACK), 1);
}

// Damage costs as little as possible. A quote left open ends with its line, so Port is COM2 and
// Tick on the next line still reads 0; a header without its bracket still opens its section; a
// value that is not UTF-8 is lost alone. Tick is 0 in these files and the fallback is 77, so a
// lost Tick would show. The rows with NUL bytes need the s suffix to keep the text behind them.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFile,
    testing::Values(DamagedFileCase{"WholeFileIsNotDamaged", "[Initial]\nPort=COM2\nTick=0\n", "COM2", 0, false},
                    DamagedFileCase{"HandEditsAreNotDamage", "; mine\n[Initial]\nPort = COM2 ;was COM1\n\n  Tick = 0\n",
                                    "COM2", 0, false},
                    DamagedFileCase{"StrayNulByte", "[Initial]\nPort=COM2\0\nTick=0\n"s, "COM2", 0, true},
                    DamagedFileCase{"ZeroedTail", "[Initial]\nPort=COM2\nTick=0\n\0\0\0\0"s, "COM2", 0, true},
                    DamagedFileCase{"QuoteLeftOpen", "[Initial]\nPort=\"COM2\nTick=0\n", "COM2", 0, true},
                    DamagedFileCase{"GarbageLines", "[Initial]\nPort=COM2\n%% garbage\n\x01\x02=\x03\n=\nTick=0\n",
                                    "COM2", 0, true},
                    DamagedFileCase{"NotUtf8", "[Initial]\nPort=caf\xe9\nTick=0\n", STRING_FALLBACK, 0, true},
                    DamagedFileCase{"SectionNotClosed", "[Initial\nPort=COM2\nTick=0\n", "COM2", 0, true},
                    DamagedFileCase{"NothingReadable", GARBAGE_FILE, STRING_FALLBACK, INT_FALLBACK, true}),
    caseName<DamagedFileCase>);

// Two folder levels are missing here, so creating just the file's direct parent would not be
// enough.
TEST_F(SettingsStoreTest, CommitCreatesTheMissingFolder) {
    const std::string nestedPath = pathOf(QStringLiteral("config/ostrelo/ostrelo.conf"));
    {
        SettingsStore store(nestedPath, test::diskFiles());
        store.writeString("Initial", "Port", "COM3");
        ASSERT_TRUE(store.commit());
    }
    EXPECT_EQ(SettingsStore(nestedPath, test::diskFiles()).readString("Initial", "Port", STRING_FALLBACK), "COM3");
}

// ---- Stores that cannot be written, root included --------------------------------------

struct UnwritableCase {
    const char* name;
    const char* plainFile;  // created empty, when set
    const char* folder;     // created, when set
    QString storePath;      // inside the test folder
};

class UnwritableStore : public SettingsStoreTest, public testing::WithParamInterface<UnwritableCase> {};

// Quietly means three things: commit returns false, no Qt message is printed, which TearDown
// checks, and the folder lists the same entries as before, with no staged file left. The list is
// taken after the obstacle is set up so that the obstacle itself is in it.
TEST_P(UnwritableStore, CommitFailsQuietly) {
    if (GetParam().plainFile != nullptr) {
        writeFile(pathOf(QString::fromLatin1(GetParam().plainFile)), "");
    }
    if (GetParam().folder != nullptr) {
        ASSERT_TRUE(QDir(folder_.path()).mkpath(QString::fromLatin1(GetParam().folder)));
    }
    const QStringList entriesBefore = folderEntries();
    SettingsStore store(pathOf(GetParam().storePath), test::diskFiles());
    store.writeString("Initial", "Port", "COM4");
    EXPECT_FALSE(store.commit());
    EXPECT_EQ(folderEntries(), entriesBefore);
}

// Neither layout depends on permissions, so root fails as well: a plain file cannot be a folder on
// the way to the path, and a file cannot take the place of a folder.
INSTANTIATE_TEST_SUITE_P(Layouts, UnwritableStore,
                         testing::Values(UnwritableCase{"FolderPathRunsThroughAFile", "blocker", nullptr,
                                                        QStringLiteral("blocker/ostrelo/ostrelo.conf")},
                                         UnwritableCase{"FilePathIsAFolder", nullptr, "ostrelo.conf",
                                                        QStringLiteral("ostrelo.conf")}),
                         caseName<UnwritableCase>);

// A cap on the file size stands in for a full disk: the write fails partway, after the old file
// was read and while new values wait.
TEST_F(SettingsStoreTest, FullDiskLeavesTheOldFileWhole) {
    {
        SettingsStore store(configPath(), test::diskFiles());
        store.writeString("Initial", "Port", "COM1");
        store.writeInt("Initial", "1PPS", 1);
        ASSERT_TRUE(store.commit());
    }
    const std::string oldBytes = readFile(configPath());
    const QStringList entriesBefore = folderEntries();

    const rlim_t capBytes = 4096;
    // Four times the cap, 16384 characters, so the new file cannot fit whatever else it holds.
    const std::string longPort(4 * capBytes, 'x');
    SettingsStore store(configPath(), test::diskFiles());
    store.writeString("Initial", "Port", longPort);
    bool committed = true;
    {
        // The cap lives only in this block. The checks and the second commit below have to run
        // after it is gone.
        const test::FileSizeCap cap(capBytes);
        committed = store.commit();
        EXPECT_EQ(test::FileSizeCap::signalsRaised(), 0) << "SIGXFSZ would have ended the program";
    }
    EXPECT_FALSE(committed);
    const std::string bytesAfter = readFile(configPath());
    // Compared inside EXPECT_TRUE so that a failure prints two sizes and not the contents, which
    // may run to thousands of characters.
    EXPECT_TRUE(bytesAfter == oldBytes) << "the old file now holds " << bytesAfter.size() << " bytes instead of "
                                        << oldBytes.size();
    EXPECT_EQ(folderEntries(), entriesBefore) << "a staged file was left behind";

    // With room again, the values still waiting go through.
    ASSERT_TRUE(store.commit());
    // The value was not written again after the failed commit, so it can only have come from what
    // the store kept waiting.
    const std::string portRead =
        SettingsStore(configPath(), test::diskFiles()).readString("Initial", "Port", STRING_FALLBACK);
    EXPECT_TRUE(portRead == longPort) << "read back " << portRead.size() << " characters";
}

// Root reads every file: while this lives, the calling thread's file access is that of
// the unprivileged user "nobody", whom mode bits bind as they bind anyone.
class FileAccessAsNobody {
public:
    static constexpr uid_t kNobody = 65534;
    // For an ordinary user nothing is switched, as mode bits already bind that user. On Linux,
    // moving the file-access uid away from 0 also takes the thread's power to override mode bits;
    // its effective uid stays 0, which is what lets the destructor switch back.
    FileAccessAsNobody() : privileged_(::geteuid() == 0) {
        if (privileged_) {
            ::setfsgid(kNobody);
            ::setfsuid(kNobody);
        }
    }
    ~FileAccessAsNobody() {
        if (privileged_) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    // A copy would give root's file access back when it ended, while the original was still meant
    // to hold it off.
    FileAccessAsNobody(const FileAccessAsNobody&) = delete;
    FileAccessAsNobody& operator=(const FileAccessAsNobody&) = delete;

private:
    // Decided once in the constructor, so the destructor undoes only what was really done.
    bool privileged_;
};

TEST_F(SettingsStoreTest, AnUnreadableFileIsReportedAndNeverReplaced) {
    writeFile(configPath(), "[Initial]\nPort=COM2\n");
    ASSERT_EQ(::chmod(configPath().c_str(), 0), 0);
    // Open to everyone, so that only the file's own mode stands in the way.
    ASSERT_EQ(::chmod(folder_.path().toLocal8Bit().constData(), 0777), 0);
    const QStringList entriesBefore = folderEntries();
    {
        // Has to be in place before the store reads the file and last through the commit. It is
        // declared first in the block and so destroyed last.
        const FileAccessAsNobody asNobody;
        SettingsStore store(configPath(), test::diskFiles());
        EXPECT_EQ(store.loadProblem(), configPath() + ": Permission denied");
        EXPECT_EQ(store.readString("Initial", "Port", STRING_FALLBACK), STRING_FALLBACK);
        store.writeString("Initial", "Port", "COM3");
        // The folder is open to everyone, so putting a new file over the old one would be
        // possible. The refusal therefore has to come from the store, which could not read what it
        // would replace.
        EXPECT_FALSE(store.commit());
    }
    // Without this, an ordinary user could not read the file back for the next check.
    ASSERT_EQ(::chmod(configPath().c_str(), 0600), 0);
    EXPECT_EQ(readFile(configPath()), "[Initial]\nPort=COM2\n");
    EXPECT_EQ(folderEntries(), entriesBefore);
}

// Opening the folder's path may succeed where reading from it does not, so the problem has to be
// reported for this case too and not taken as an empty file.
TEST_F(SettingsStoreTest, AFolderInPlaceOfTheFileIsReported) {
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("ostrelo.conf")));
    EXPECT_EQ(SettingsStore(configPath(), test::diskFiles()).loadProblem(), configPath() + ": Is a directory");
}

// ---- A settings file that is a symbolic link --------------------------------------------

struct LinkCase {
    const char* name;
    // Relative, so the system resolves it from the folder that holds the link.
    const char* linkText;    // what the link holds
    const char* targetName;  // the file it leads to, inside the test folder
    bool targetExists;
};

class LinkedFile : public SettingsStoreTest, public testing::WithParamInterface<LinkCase> {};

// A save that renames a new file over the settings path would replace the link and leave its
// target as it was. The new file has to land at the link's target, and anything staged on the way
// must be gone from both folders.
TEST_P(LinkedFile, IsWrittenThroughTheLink) {
    const LinkCase& row = GetParam();
    ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("dotfiles")));
    const std::string target = pathOf(QString::fromLatin1(row.targetName));
    if (row.targetExists)
        writeFile(target, "[Other]\nKeep=yes\n");
    ASSERT_EQ(::symlink(row.linkText, configPath().c_str()), 0);
    const QStringList entriesBefore = folderEntries();
    const QStringList targetFolderBefore = QDir(QFileInfo(QString::fromStdString(target)).path())
                                               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    SettingsStore store(configPath(), test::diskFiles());
    store.writeString("Initial", "Port", "COM3");
    ASSERT_TRUE(store.commit());

    EXPECT_TRUE(QFileInfo(QString::fromStdString(configPath())).isSymLink()) << "the link was replaced";
    // symLinkTarget gives an absolute path even for a relative link, so it can be compared with
    // `target` directly.
    EXPECT_EQ(QFile::symLinkTarget(QString::fromStdString(configPath())), QString::fromStdString(target));
    EXPECT_EQ(readFile(target),
              row.targetExists ? "[Other]\nKeep=yes\n\n[Initial]\nPort=COM3\n" : "[Initial]\nPort=COM3\n");
    EXPECT_EQ(folderEntries(), entriesBefore) << "a staged file was left beside the link";
    // The expected list is the old one, plus the target's name if the commit had to create it.
    // Appending keeps the order right because in that row the folder was empty before.
    QStringList targetFolderAfter = targetFolderBefore;
    if (!row.targetExists)
        targetFolderAfter.append(QFileInfo(QString::fromStdString(target)).fileName());
    EXPECT_EQ(QDir(QFileInfo(QString::fromStdString(target)).path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              targetFolderAfter)
        << "a staged file was left beside the target";
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedFile,
    testing::Values(LinkCase{"RelativeLinkToAFile", "dotfiles/ostrelo.ini", "dotfiles/ostrelo.ini", true},
                    LinkCase{"LinkToAFileNotYetThere", "dotfiles/new.ini", "dotfiles/new.ini", false}),
    caseName<LinkCase>);

// ---- Where the file lives --------------------------------------------------------------

// Sets (or unsets, for nullptr) an environment variable and restores it afterwards.
class ScopedEnvironment {
public:
    // The old value is copied because the pointer from getenv may no longer hold after the
    // variable is set. The name is kept as a pointer only, so it has to outlive this object, as a
    // string literal does.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* previous = std::getenv(name)) {
            previous_ = previous;
        }
        apply(value);
    }
    // An empty optional means the variable was not set, and it is unset again; one that was set
    // but empty comes back as empty.
    ~ScopedEnvironment() { apply(previous_ ? previous_->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void apply(const char* value) const {
        if (value != nullptr) {
            ::setenv(name_, value, 1);
        } else {
            ::unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> previous_;
};

struct DefaultPathCase {
    const char* name;
    const char* xdgConfigHome;  // unset when nullptr
    std::string expected;
};

// Not based on SettingsStoreTest: these cases need no folder, and Qt messages are not recorded
// here.
class DefaultFilePath : public testing::TestWithParam<DefaultPathCase> {};

// HOME is fixed as well, so the expected paths do not depend on who runs the test. The application
// name is used twice in the result, for the folder and for the file.
TEST_P(DefaultFilePath, FollowsTheConfigHome) {
    const ScopedEnvironment home("HOME", "/home/ann");
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", GetParam().xdgConfigHome);
    EXPECT_EQ(SettingsStore::defaultFilePath("ostrelo"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, DefaultFilePath,
    testing::Values(DefaultPathCase{"ConfigHomeSet", "/srv/cfg", "/srv/cfg/ostrelo/ostrelo.conf"},
                    DefaultPathCase{"ConfigHomeUnset", nullptr, "/home/ann/.config/ostrelo/ostrelo.conf"},
                    DefaultPathCase{"ConfigHomeEmpty", "", "/home/ann/.config/ostrelo/ostrelo.conf"},
                    DefaultPathCase{"RelativeConfigHomeIsIgnored", "relative/cfg",
                                    "/home/ann/.config/ostrelo/ostrelo.conf"}),
    caseName<DefaultPathCase>);

}  // namespace
}  // namespace ostrel::settings
