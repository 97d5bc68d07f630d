// The main window: construction, data exchange, option clicks, close and painting.
#include "ui/CPulseDlg.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyle>
#include <QSysInfo>

#include "os/PortList.h"
#include "res/DialogTemplates.h"
#include "res/Strings.h"
#include "ui/CAboutBox.h"
#include "ui/PortChoices.h"
#include "ui/PulseLogDialog.h"
#include "ui/SetupCheckDialog.h"
#include "ui/WindowGlance.h"

using namespace ostrel;
using namespace ostrel::res;

namespace {

constexpr double kStatusFontScale = 0.85;

}  // namespace

CPulseDlg::CPulseDlg(const ui::WindowServices& services)
    : Dialog(IDD_PULSE_MAIN, nullptr), m_hIcon(applicationIcon()), services_(services), run_(services.run) {
    setFieldsFromSettings(settings::windowDefaults());
}

// However the window ended (Enter, Escape or the close command), the engine's
// thread ends and a port still open is released before the window's fields go.
CPulseDlg::~CPulseDlg() { releasePort(); }

void CPulseDlg::DoDataExchange(dialog::DataExchange& exchange) {
    Dialog::DoDataExchange(exchange);
    exchange.check(IDC_TICK, m_bTick);
    exchange.check(IDC_PRETRIG, m_bPreTrig);
    exchange.text(IDC_PORT, m_strPort);
    exchange.check(IDC_1PPS, m_b1PPS);
    exchange.check(IDC_BEEP, m_bBeep);
}

bool CPulseDlg::OnInitDialog() {
    LoadSettings();
    Dialog::OnInitDialog();
    appendAboutItem();
    appendCheckItems();

    for (int option : {IDC_TICK, IDC_PRETRIG, IDC_1PPS, IDC_BEEP})
        connect(qobject_cast<QAbstractButton*>(item(option)), &QAbstractButton::clicked, this,
                [this] { OnOptionClicked(); });
    connect(qobject_cast<QAbstractButton*>(item(IDC_STARTSTOP)), &QAbstractButton::clicked, this,
            [this] { OnStartStop(); });
    setItemChoiceSource(IDC_PORT, [this] { return ui::portChoices(services_.ports.serialPorts()); });

    // The status line and grid are long beside the controls: a smaller face fits them.
    glance_ = std::make_unique<ui::WindowGlance>(*this, kStatusFontScale);

    showPulseLines();
    setWindowIcon(m_hIcon);
    reportUnreadableSettings();
    return true;
}

// A window without a system menu gets neither the entry nor its separator.
void CPulseDlg::appendAboutItem() {
    if (!systemMenu())
        return;
    const std::string text = loadString(IDS_ABOUTITEM);
    if (text.empty())
        return;
    appendSystemMenuSeparator();
    appendSystemMenuItem(IDM_SHOWABOUT, text);
}

void CPulseDlg::appendCheckItems() {
    appendSystemMenuCheckItem(IDM_LOGPULSES, loadString(IDS_LOGPULSES), m_bLogPulses != 0);
    appendSystemMenuCheckItem(IDM_COMPENSATE, loadString(IDS_COMPENSATE), m_bCompensate != 0);
    appendSystemMenuItem(IDM_PULSESHAPE, loadString(IDS_PULSESHAPE));
    appendSystemMenuItem(IDM_STARTAT, loadString(IDS_STARTAT));
    appendSystemMenuItem(IDM_PULSELOG, loadString(IDS_PULSELOG));
    if (systemMenu() && setupCheck_)
        appendSystemMenuItem(IDM_CHECKSETUP, loadString(IDS_CHECKSETUP));
}

// The port as typed, used or not: the check is often wanted just before Start.
// The run says which device it drives, so that the check names it rather than
// failing to take it.
void CPulseDlg::showSetupCheck() {
    ui::SetupCheckDialog dialog(
        this, [check = setupCheck_, port = itemText(IDC_PORT), runDevice = run_.drivenDevice(),
               loopback = check::LoopbackAsked{m_loopback, m_shape}] { return check(port, runDevice, loopback); });
    dialog.exec();
}

// Modeless: the window goes on showing the time and taking the engine's events.
void CPulseDlg::showPulseLog() {
    if (pulseLog_ == nullptr) {
        pulseLog_ = new ui::PulseLogDialog(this, services_.files, services_.run.pulseLogs, services_.run.clock,
                                           QSysInfo::machineHostName().toStdString());
    } else {
        pulseLog_->refresh();
    }
    pulseLog_->show();
    pulseLog_->raise();
    pulseLog_->activateWindow();
}

void CPulseDlg::OnSysCommand(unsigned command) {
    switch (command & 0xFFF0) {
        case IDM_SHOWABOUT: {
            CAboutBox about(this);
            about.runModal();
            return;
        }
        case IDM_CHECKSETUP:
            showSetupCheck();
            return;
        case IDM_LOGPULSES:
            m_bLogPulses = !m_bLogPulses;
            checkSystemMenuItem(IDM_LOGPULSES, m_bLogPulses != 0);
            run_.setLogging(m_bLogPulses != 0);
            return;
        case IDM_PULSESHAPE:
            OnPulseShape();
            return;
        case IDM_PULSELOG:
            showPulseLog();
            return;
        case IDM_STARTAT:
            OnStartAt();
            return;
        case IDM_COMPENSATE:
            m_bCompensate = !m_bCompensate;
            checkSystemMenuItem(IDM_COMPENSATE, m_bCompensate != 0);
            if (run_.running())
                run_.setOptions(settingsFromFields());
            return;
        default:
            Dialog::OnSysCommand(command);
    }
}

// While running, a change the run's door refuses is taken back and said at the
// click; while idle it waits for Start's judgement, so nothing the user chose is lost.
void CPulseDlg::OnOptionClicked() {
    const settings::PulseSettings before = settingsFromFields();
    updateData(true);
    if (!run_.running())
        return;
    if (const auto refusal = run_.setOptions(settingsFromFields())) {
        setFieldsFromSettings(before);
        updateData(false);
        services_.messages.show(*this, *refusal);
    }
}

void CPulseDlg::OnClose() {
    // The fields as they stand in the controls: a port name typed and not yet
    // used by Start is saved too.
    updateData(true);
    releasePort();
    SaveSettings();
    Dialog::OnClose();
}

void CPulseDlg::paintEvent(QPaintEvent* event) {
    if (isMinimized())
        OnPaint();
    else
        Dialog::paintEvent(event);
}

// The minimised window shows the icon centred in its client area.
void CPulseDlg::OnPaint() {
    QPainter painter(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_LargeIconSize);
    painter.fillRect(rect(), palette().window());
    const int x = (width() - iconSize + 1) / 2;
    const int y = (height() - iconSize + 1) / 2;
    m_hIcon.paint(&painter, x, y, iconSize, iconSize);
}
