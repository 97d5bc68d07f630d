// Whether the tick's sound device opens and the window has a desktop to open on.
#include "check/DeviceChecks.h"

namespace ostrel::check {

CheckLine soundCheck(bool opened, const std::string& deviceName) {
    if (opened)
        return {"sound", Verdict::Ok, "the sound device \"" + deviceName + "\" opens for the tick and beep", {}};
    return {"sound", Verdict::Warn,
            "the sound device \"" + deviceName + "\" does not open: no tick or beep (the pulses do not need it)",
            "aplay -L; systemctl --user restart pipewire wireplumber"};
}

CheckLine desktopCheck(const DesktopFacts& facts) {
    CheckLine line{"desktop", Verdict::Ok, {}, {}};
    if (!facts.missingReason.empty()) {
        line.verdict = Verdict::Warn;
        line.found = "the window cannot open here: it " + facts.missingReason + " (ostrelo --headless needs neither)";
        line.fix = "run it in a desktop session, or: ostrelo --headless";
        return line;
    }
    const bool qtChoosesWayland =
        facts.qtPlatform.starts_with("wayland") || (facts.qtPlatform.empty() && !facts.waylandDisplay.empty());
    if (!facts.qtPlatform.empty() && !facts.qtPlatform.starts_with("wayland") && !facts.qtPlatform.starts_with("xcb")) {
        line.found = "QT_QPA_PLATFORM=" + facts.qtPlatform + ": the window draws without a desktop session";
    } else if (qtChoosesWayland && !facts.waylandPluginInstalled) {
        line.verdict = Verdict::Warn;
        line.found = "Wayland session " + facts.waylandDisplay + ", but Qt's Wayland platform is not installed" +
                     (facts.display.empty() ? ": the window cannot open" : ": the window goes through XWayland");
        line.fix = "sudo apt-get install qt6-wayland";
    } else if (qtChoosesWayland) {
        line.found = "Wayland session " + facts.waylandDisplay + ", with Qt's Wayland platform";
    } else {
        line.found = "X11 session " + facts.display;
    }
    return line;
}

}  // namespace ostrel::check
