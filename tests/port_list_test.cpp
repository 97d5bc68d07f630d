// The port field's drop-down: the machine's serial ports through the port list,
// their labels, and what picking one puts into the field.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "os/linux/serial/QtPortList.h"
#include "res/DialogTemplates.h"
#include "support/DialogFixture.h"
#include "ui/PortChoices.h"

using namespace ostrel;
using namespace ostrel::res;

namespace {

// A port entry is followed from the system to the settings. Plain entries go through portChoices,
// which gives each choice a label to show and a value to put in the field. The stable names are
// read from links in a scratch folder. The dialog tests then open the real drop-down over a fake
// port list, pick or type, and check the field and the saved setting.
const os::SerialPortEntry kUsbAdapter{"ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                                      "FT232R USB UART", "FTDI", "A50285BI"};
const os::SerialPortEntry kBuiltInPort{"ttyS0", "", "", "", ""};
const os::SerialPortEntry kModemWithoutSerialNumber{"ttyACM0", "", "USB Modem", "", ""};

struct ChoicesCase {
    const char* name;
    std::vector<os::SerialPortEntry> ports;
    // Label and value are compared in order, so the table also fixes the order of the entries.
    std::vector<std::pair<std::string, std::string>> expected;  // label, value
};

class PortChoicesTest : public testing::TestWithParam<ChoicesCase> {};

TEST_P(PortChoicesTest, LabelsEachPortWithWhatIsKnownAndPicksTheNameAlone) {
    std::vector<std::pair<std::string, std::string>> actual;
    for (const dialog::Choice& choice : ui::portChoices(GetParam().ports))
        actual.emplace_back(choice.label, choice.value);
    EXPECT_EQ(actual, GetParam().expected);
}

// A port with a stable path gives two entries, one by name and one by path. Unknown parts are
// dropped with their commas, and a port with nothing known shows its name without a dash. With no
// ports there is one note whose value is empty.
INSTANTIATE_TEST_SUITE_P(PortList, PortChoicesTest,
                         testing::Values(ChoicesCase{"AdapterWithStableName",
                                                     {kUsbAdapter},
                                                     {{"ttyUSB0 — FT232R USB UART, FTDI, A50285BI", "ttyUSB0"},
                                                      {kUsbAdapter.stablePath + " (ttyUSB0)", kUsbAdapter.stablePath}}},
                                         ChoicesCase{"PartlyKnownAndUnknownPorts",
                                                     {kModemWithoutSerialNumber, kBuiltInPort},
                                                     {{"ttyACM0 — USB Modem", "ttyACM0"}, {"ttyS0", "ttyS0"}}},
                                         ChoicesCase{"NoPortIsANoteThatPutsNothingIn", {}, {{ui::kNoSerialPorts, ""}}}),
                         [](const auto& info) { return info.param.name; });

TEST(StableNamesTest, MapsEachDeviceToItsFirstLinkAndSkipsTheRest) {
    namespace fs = std::filesystem;
    QTemporaryDir scratch;
    const fs::path root = scratch.path().toStdString();
    fs::create_directories(root / "by-id");
    std::ofstream(root / "ttyUSB0").put('\n');
    std::ofstream(root / "ttyUSB1").put('\n');
    // Made before usb-A, yet usb-A is expected: the first link is the first by name, not by age.
    // The relative target is resolved from the folder of the link.
    fs::create_symlink("../ttyUSB0", root / "by-id" / "usb-B-port0");
    fs::create_symlink("../ttyUSB0", root / "by-id" / "usb-A-port0");  // a second name of one device
    fs::create_symlink(root / "ttyUSB1", root / "by-id" / "usb-C-port0");
    // A link to nothing has no device to be listed under, so it must be skipped without an error.
    fs::create_symlink("../gone", root / "by-id" / "usb-D-port0");  // dangling
    std::ofstream(root / "by-id" / "not-a-link").put('\n');

    // The keys are canonical paths, since the temporary folder may itself lie behind a link. The
    // values keep the path of the link, which is the name to be offered.
    const std::map<std::string, std::string> expected{
        {fs::canonical(root / "ttyUSB0").string(), (root / "by-id" / "usb-A-port0").string()},
        {fs::canonical(root / "ttyUSB1").string(), (root / "by-id" / "usb-C-port0").string()}};
    EXPECT_EQ(os::linux_ports::stableNamesByDevice((root / "by-id").string()), expected);
    // A missing folder gives an empty map and not an error.
    EXPECT_TRUE(os::linux_ports::stableNamesByDevice((root / "missing").string()).empty());
}

class PortFieldTest : public test::DialogFixture {
protected:
    QComboBox& portField(CPulseDlg& window) { return *qobject_cast<QComboBox*>(window.item(IDC_PORT)); }

    // Opens the list, highlights entry `row` and takes it with Enter.
    void pick(QComboBox& field, int row) {
        // The list is filled as it opens, so the row can be looked up only after this call.
        field.showPopup();
        QAbstractItemView& list = *field.view();
        list.setCurrentIndex(list.model()->index(row, 0));
        QTest::keyClick(&list, Qt::Key_Return);
        // Closes the list also when Enter picked nothing, as with the note.
        field.hidePopup();
    }
};

TEST_F(PortFieldTest, ReadsThePortsAfreshEachTimeTheListOpens) {
    CPulseDlg& window = openWindow();
    QComboBox& field = portField(window);
    EXPECT_EQ(fake.ports.readings, 0) << "the list is read when it opens, not before";

    fake.ports.ports = {kBuiltInPort};
    field.showPopup();
    field.hidePopup();
    fake.ports.ports = {kUsbAdapter, kBuiltInPort};
    field.showPopup();

    EXPECT_EQ(fake.ports.readings, 2);
    // Two entries for the adapter and one for the built-in port. Were the second reading added to
    // the first, there would be four.
    ASSERT_EQ(field.count(), 3);
    EXPECT_EQ(field.itemText(0).toStdString(), "ttyUSB0 — FT232R USB UART, FTDI, A50285BI");
    EXPECT_EQ(window.itemText(IDC_PORT), "COM4") << "opening the list keeps the field's text";
    EXPECT_GT(field.view()->width(), field.view()->fontMetrics().horizontalAdvance(field.itemText(1)))
        << "the list is as wide as its longest label";
    field.hidePopup();
}

TEST_F(PortFieldTest, PickingPutsTheNameOrPathAloneIntoTheFieldAndTheSettings) {
    fake.ports.ports = {kUsbAdapter, kBuiltInPort};
    CPulseDlg& window = openWindow();
    QComboBox& field = portField(window);
    field.setFocus();

    // Row 0 is the adapter by name, row 1 the same adapter by its stable path, and row 2 the
    // built-in port.
    pick(field, 1);
    EXPECT_EQ(window.itemText(IDC_PORT), kUsbAdapter.stablePath);
    EXPECT_EQ(field.toolTip().toStdString(), kUsbAdapter.stablePath) << "a long path shows whole on hover";

    pick(field, 2);
    EXPECT_EQ(window.itemText(IDC_PORT), "ttyS0");

    window.close();
    drainEvents();
    // Read back after the window has closed and its events have run. The default "?" would show a
    // key that was not written.
    EXPECT_EQ(reopenSettings()->readString("Initial", "Port", "?"), "ttyS0");
}

TEST_F(PortFieldTest, TypingIsNotCompletedFromTheListAndTheNoteIsNotPickable) {
    CPulseDlg& window = openWindow();
    QComboBox& field = portField(window);
    pick(field, 0);  // the only entry: the note that there is no port
    EXPECT_EQ(window.itemText(IDC_PORT), "COM4");

    fake.ports.ports = {kUsbAdapter};
    field.showPopup();
    field.hidePopup();
    field.setFocus();
    // Selects the old text so that typing replaces it. The typed "tty" begins both the name and
    // the first label, so a completing field would have extended it.
    QTest::keyClick(window.focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(window.focusWidget(), "tty");
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);

    EXPECT_EQ(window.itemText(IDC_PORT), "tty");
    // An editable combo box in Qt by default inserts typed text on Enter; the count stays at the
    // adapter's two entries.
    EXPECT_EQ(field.count(), 2) << "Enter adds nothing to the list";
}

}  // namespace
