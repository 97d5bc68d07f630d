// Whether the tick's sound device opens and the window has a desktop to open on.
#include "check/DeviceChecks.h"

#include "os/SoundOutput.h"

namespace ostrel::check {

// Both checks here turn facts handed to them into a report line and open no device or window
// themselves. The worst verdict they give is a warning, since pulses need no sound and a headless
// run needs no desktop. The desktop check follows the choice between Wayland, X11 and other Qt
// platforms from the environment's variables, then looks at whether the Wayland plugin is there.
CheckLine soundCheck(bool opened, const std::string& deviceName, const FixFacts& facts) {
    if (opened)
        return {"sound", Verdict::Ok, "the sound device \"" + deviceName + "\" opens for the tick and beep", {}};
    CheckLine line{"sound", Verdict::Warn, "the sound device \"" + deviceName + "\" does not open", {}};
    // Returns early because listing devices or restarting the sound service cannot help a machine
    // that has no sound hardware.
    if (!facts.soundHardware) {
        line.found += std::string(": ") + os::kNoSoundHardware + ": no tick or beep (the pulses do not need them)";
        line.fix = "add a sound card (for a virtual machine, a virtual one), or turn Tick and Beep off";
        return line;
    }
    line.found += ": no tick or beep (the pulses do not need them)";
    line.fix = "aplay -L   (lists the devices that play)";
    // Restarting the sound service needs the user's session, which a login over ssh or a service lacks.
    if (facts.userBus && facts.hasCommand("wireplumber"))
        line.fix += "; systemctl --user restart pipewire wireplumber";
    return line;
}

namespace {

// Which variables chose Wayland, as they are set.
std::string waylandText(const DesktopFacts& facts) {
    // With only QT_QPA_PLATFORM=wayland set, the text names both the missing WAYLAND_DISPLAY and
    // the variable that made the choice.
    std::string text = "Wayland session ";
    text += facts.waylandDisplay.empty() ? "(WAYLAND_DISPLAY not set: Qt tries wayland-0)"
                                         : "WAYLAND_DISPLAY=" + facts.waylandDisplay;
    if (!facts.qtPlatform.empty())
        text += " chosen by QT_QPA_PLATFORM=" + facts.qtPlatform;
    return text;
}

}  // namespace

CheckLine desktopCheck(const DesktopFacts& facts) {
    CheckLine line{"desktop", Verdict::Ok, {}, {}};
    // The reason is set in after "it", so it has to read as a verb phrase. It outranks the session
    // tests below.
    if (!facts.missingReason.empty()) {
        line.verdict = Verdict::Warn;
        line.found = "the window cannot open here: it " + facts.missingReason + " (ostrelo --headless needs neither)";
        line.fix = "run it in a desktop session, or: ostrelo --headless";
        return line;
    }
    // QT_QPA_PLATFORM outranks WAYLAND_DISPLAY: "xcb" inside a Wayland session gives false and
    // ends in the X11 line. The prefix test also accepts names such as "wayland-egl".
    const bool qtChoosesWayland =
        facts.qtPlatform.starts_with("wayland") || (facts.qtPlatform.empty() && !facts.waylandDisplay.empty());
    // Any set platform outside the wayland and xcb families lands here, "offscreen" for example,
    // and stays ok.
    if (!facts.qtPlatform.empty() && !facts.qtPlatform.starts_with("wayland") && !facts.qtPlatform.starts_with("xcb")) {
        line.found = "QT_QPA_PLATFORM=" + facts.qtPlatform + ": the window draws without a desktop session";
    } else if (qtChoosesWayland && !facts.waylandPluginInstalled) {
        line.verdict = Verdict::Warn;
        line.found = waylandText(facts) + ", but Qt's Wayland platform is not installed" +
                     (facts.display.empty() ? ": the window cannot open" : ": the window goes through XWayland");
        line.fix = "sudo apt-get install qt6-wayland";
    } else if (qtChoosesWayland) {
        line.found = waylandText(facts) + ", with Qt's Wayland platform";
    } else {
        line.found = "X11 session " + facts.display;
    }
    return line;
}

}  // namespace ostrel::check
