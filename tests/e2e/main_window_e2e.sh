#!/usr/bin/env bash
# Drives the real program on a private X server with a window manager, by keys as a
# person would, and judges it by the settings file it leaves behind.
# Usage: main_window_e2e.sh <ostrelo executable> <folder for the screenshots>
set -euo pipefail

readonly usage="usage: $0 <ostrelo executable> <folder for the screenshots>"
readonly program=${1:?$usage}
readonly artifacts=${2:?$usage}

# Never the developer's own display or session: every X client here talks to our server.
unset DISPLAY XAUTHORITY WAYLAND_DISPLAY
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrelo-e2e.XXXXXX")
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
trap 'stop_all; rm -rf "$work"' EXIT
trap 'echo "FAIL [$scenario]: interrupted" >&2; exit 1' INT TERM HUP

# close_and_expect_settings <settings folder> <line...>: the close command (alt+F4, which
# the window manager turns into it) ends the program normally, and the settings file then
# holds exactly these lines, in any order.
close_and_expect_settings() {
    local config=$1
    shift
    press alt+F4
    expect_program_end "the close command"
    expect_settings_file "$config/ostrelo/ostrelo.conf" "$@"
}

# Start without a port clears the DTR options and takes them out of the tab order, so
# the Tab after Start lands on Beep. Enter and Escape while running leave the window
# as it is; the close command then saves all that (a window ended by Escape would
# have saved nothing).
scenario_blank_port_then_close() {
    scenario=blank-port
    local config="$work/config-$scenario"
    # The DTR options start ticked, so that their clearing shows in the file.
    mkdir -p "$config/ostrelo"
    printf '[Initial]\nPort=COM4\n1PPS=1\nTick=1\nClick=0\nPreTick=1\n' >"$config/ostrelo/ostrelo.conf"

    start_program "$config"
    screenshot main-window
    press Tab Tab Tab ctrl+a BackSpace Tab space Tab space
    sleep 0.5  # only so that the picture shows the keys' effect; nothing is judged on it
    screenshot main-window-running
    press Return Escape
    close_and_expect_settings "$config" \
        '[Initial]' 'Port=' '1PPS=0' 'Tick=1' 'Click=1' 'PreTick=0' 'LogPulses=0' 'Compensate=1'
}

# A port name typed and never used by Start is saved by the close command; Enter and
# Escape in the port field end nothing on the way.
scenario_typed_port_then_close() {
    scenario=typed-port
    local config="$work/config-$scenario"
    mkdir -p "$config"

    start_program "$config"
    press Tab Tab Tab ctrl+a BackSpace
    xdotool type --delay 50 ttyUSB7
    press Return Escape
    close_and_expect_settings "$config" \
        '[Initial]' 'Port=ttyUSB7' '1PPS=0' 'Tick=1' 'Click=0' 'PreTick=0' 'LogPulses=0' 'Compensate=1'
}

# A port that is not a terminal is refused with a message box, and the DTR options are
# cleared; Escape leaves the window open, and the close command saves the port as typed.
scenario_bad_port_then_close() {
    scenario=bad-port
    local config="$work/config-$scenario"
    mkdir -p "$config"

    start_program "$config"
    press Tab Tab Tab ctrl+a BackSpace
    xdotool type --delay 50 /dev/null
    press Tab space
    wait_until "$wait_limit_s" window_shown ostrelo || fail "no message box after Start with /dev/null"
    local message_box
    message_box=$(find_window ostrelo)
    screenshot message-box
    activate "$message_box"
    press Return
    wait_until "$wait_limit_s" window_gone ostrelo || fail "Enter did not dismiss the message box"
    activate "$main_window"
    press Escape
    close_and_expect_settings "$config" \
        '[Initial]' 'Port=/dev/null' '1PPS=0' 'Tick=1' 'Click=0' 'PreTick=0' 'LogPulses=0' 'Compensate=1'
}

# The About item of the window's menu (Shift+F10) opens the About box; F1 there asks for
# help, which no viewer can give here, so the message says so.
scenario_about_box_and_help() {
    scenario=about-box
    local config="$work/config-$scenario"
    mkdir -p "$config"

    start_program "$config"
    press shift+F10
    sleep 0.3  # the menu opens asynchronously; its mnemonic key needs it mapped
    press a
    wait_until "$wait_limit_s" window_shown "About Ostrel" || fail "the About item did not open the About box"
    local about_box
    about_box=$(find_window "About Ostrel")
    activate "$about_box"
    screenshot about-box
    press F1
    wait_until "$wait_limit_s" window_shown ostrelo || fail "F1 in the About box showed no message"
    activate "$(find_window ostrelo)"
    press Return
    wait_until "$wait_limit_s" window_gone ostrelo || fail "Enter did not dismiss the help message"
    activate "$about_box"
    press Escape
    wait_until "$wait_limit_s" window_gone "About Ostrel" || fail "Escape did not end the About box"
    activate "$main_window"
    press alt+F4
    expect_program_end "the close command"
}

[[ -x $program ]] || fail "no program at '$program'"
# Pictures of an earlier run would pass for this one's.
mkdir -p "$artifacts"
rm -f "$artifacts"/{main-window,main-window-running,message-box,about-box,failure-*}.png
require_tools Xvfb openbox xdotool xwd convert
start_x_server
start_window_manager
scenario_blank_port_then_close
scenario_typed_port_then_close
scenario_bad_port_then_close
scenario_about_box_and_help
echo "PASS: screenshots in $artifacts"
