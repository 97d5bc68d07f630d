#!/usr/bin/env bash
# The real window in a Wayland session, with Qt's own Wayland platform and no X server at
# all: weston (headless) shows it as its own top-level, Start pressed through the
# accessibility bus pulses on a pseudo-terminal, and SIGTERM, the close command a Wayland
# desktop sends at log-out, releases the port and saves the settings.
# Usage: wayland_e2e.sh <ostrelo executable> <modem-line shim> <Wayland window test>
set -euo pipefail

readonly usage="usage: $0 <ostrelo executable> <modem-line shim> <Wayland window test>"
readonly program=${1:?$usage}
readonly shim=${2:?$usage}
readonly window_test=${3:?$usage}

# Never the developer's own display or session: no X at all, and our own compositor.
unset DISPLAY XAUTHORITY WAYLAND_DISPLAY WAYLAND_SOCKET
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrelo-e2e.XXXXXX")
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
# shellcheck source=wayland_session.sh
source "$(dirname "$0")/wayland_session.sh"
trap 'stop_all; rm -rf "$work"' EXIT
trap 'echo "FAIL [$scenario]: interrupted" >&2; exit 1' INT TERM HUP

readonly logs="$work/state/ostrelo"

# count_logged <kind> [result]: lines of that kind (and result) in the day's pulse logs.
count_logged() {
    cat "$logs"/pulses-*.csv 2>/dev/null | awk -F, -v kind="$1" -v result="${2:-}" \
        '$2 == kind && (result == "" || $6 == result) { n++ } END { print n + 0 }'
}
logged_at_least() { (($(count_logged "$1" "${3:-}") >= $2)); }

start_button_reads() { [[ -n $(find_accessible "$main_window" "push button" "$1") ]]; }

# The compositor, not an X server, shows the window: an xdg_toplevel titled Ostrel,
# configured by weston and drawn into.
expect_wayland_toplevel() {
    local requests toplevel role surface
    requests=$(wayland_requests)
    toplevel=$(grep -o 'xdg_toplevel@[0-9]*\.set_title("Ostrel")' <<<"$requests" | head -n 1) ||
        fail "no xdg_toplevel titled Ostrel"
    toplevel=${toplevel%%.*}
    # The xdg_surface that took that toplevel role, and the wl_surface beneath it.
    role=$(grep -o "xdg_surface@[0-9]*\.get_toplevel(new id $toplevel)" <<<"$requests") ||
        fail "$toplevel was not made from an xdg_surface"
    role=${role%%.*}
    surface=$(grep -o "get_xdg_surface(new id $role, wl_surface@[0-9]*)" <<<"$requests") ||
        fail "$role has no wl_surface"
    surface=${surface##*, }
    surface=${surface%)}
    grep -q "$toplevel\.configure(" <<<"$requests" || fail "weston never configured the window"
    grep -q "$surface\.attach(wl_buffer@" <<<"$requests" || fail "the window was never drawn"
}

scenario_pulse_then_sigterm() {
    scenario=wayland-pulse
    local config="$work/config" pty
    start_pseudo_terminal "$work/pty"
    pty=$(cat "$work/pty")
    opens_unprivileged "$pty" || fail "$pty cannot be opened even before the program runs"
    mkdir -p "$config/ostrelo"
    printf '[Initial]\nPort=%s\n1PPS=1\nTick=0\nLogPulses=1\n' "$pty" >"$config/ostrelo/ostrelo.conf"

    # The shim gives the pseudo-terminal the DTR line it lacks. A sanitizer build would
    # object to a library loaded before its own runtime.
    start_wayland_program "$config" LD_PRELOAD="$shim" XDG_STATE_HOME="$work/state" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
    expect_wayland_toplevel
    press_button "$main_window" Start
    # The log is written out at least once a second.
    wait_until "$start_limit_s" logged_at_least edge 2 ok || fail "no pulses logged on $pty"
    wait_until "$wait_limit_s" start_button_reads Stop || fail "the Start button does not read Stop while pulsing"
    [[ $(top_level_windows | wc -l) == 1 ]] ||
        fail "$(printf 'more than the main window is shown while pulsing:\n%s' "$(top_level_windows)")"
    ! opens_unprivileged "$pty" || fail "the program does not hold $pty exclusively while pulsing"

    kill -TERM "$program_pid"
    expect_program_end SIGTERM
    opens_unprivileged "$pty" || fail "$pty was left exclusive after SIGTERM"
    expect_settings_file "$config/ostrelo/ostrelo.conf" \
        '[Initial]' "Port=$pty" '1PPS=1' 'Tick=0' 'Click=0' 'PreTick=0' 'LogPulses=1' 'Compensate=1'
    # Only Qt's warnings would be here; a Wayland one (a refused request, a missing
    # protocol) would mean the window works differently from under X11.
    [[ -z $(program_messages) ]] || fail "$(printf 'the program wrote to its output:\n%s' "$(program_messages)")"
}

# The window's own menu and the About box, in-process on the same compositor: Wayland
# gives no outside program a way to press Shift+F10.
scenario_menu_and_about_box() {
    scenario=wayland-window-test
    isolated_env "$work/config-window-test"
    "${isolated[@]}" LSAN_OPTIONS="$wayland_lsan_options" "$window_test" >"$work/$scenario.log" 2>&1 || fail "the Wayland window test failed"
}

scenario=setup
require_tools weston dbus-daemon busctl script awk setpriv "$at_spi_launcher"
[[ -x $program ]] || fail "no program at '$program'"
[[ -f $shim ]] || fail "no modem-line shim at '$shim'"
[[ -x $window_test ]] || fail "no Wayland window test at '$window_test'"
start_weston
start_accessibility_bus
scenario_pulse_then_sigterm
scenario_menu_and_about_box
echo PASS
