#!/usr/bin/env bash
# F1's guide as an installed program shows it: the build installed into a scratch
# prefix, the program started from there on a private X server with a window manager,
# and the guide window read by keys and the wheel as a person would: it scrolls,
# follows a link within the guide, comes in front of the main window and closes.
# Each move is judged by the window's own pixels.
# Usage: help_e2e.sh <build folder> <folder for the screenshots>
set -euo pipefail

readonly usage="usage: $0 <build folder> <folder for the screenshots>"
readonly build_dir=${1:?$usage}
readonly artifacts=${2:?$usage}

unset DISPLAY XAUTHORITY WAYLAND_DISPLAY
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrelo-help-e2e.XXXXXX")
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
trap 'stop_all; rm -rf "$work"' EXIT
trap 'echo "FAIL [$scenario]: interrupted" >&2; exit 1' INT TERM HUP
require_tools Xvfb openbox xdotool xwd convert
mkdir -p "$artifacts"

cmake --install "$build_dir" --prefix "$work/usr" >"$work/install.log" 2>&1 || fail "cmake --install failed"
readonly program="$work/usr/bin/ostrelo"
readonly guide_title="ostrelo help"

# keep_picture <window> <name>: what the window shows now, kept as $work/<name>.png.
keep_picture() { xwd -silent -id "$1" | convert xwd:- "$work/$2.png"; }
# moved_since <window> <name>: true once the window's picture differs from the one kept
# in more than a fifth of its pixels, as a scroll does and a focus frame or a cursor's
# blink does not.
moved_since() {
    local differing size
    keep_picture "$1" now
    differing=$(compare -metric AE "$work/$2.png" "$work/now.png" null: 2>&1 || true)
    size=$(identify -format '%[fx:w*h]' "$work/now.png")
    ((${differing%%.*} * 5 > size))
}
active_is() { [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }

scenario=open
start_x_server
start_window_manager
mkdir -p "$work/config"
start_program "$work/config"
press F1
wait_until "$wait_limit_s" window_shown "$guide_title" || fail "F1 showed no help window"
guide=$(find_window "$guide_title")
wait_until "$wait_limit_s" active_is "$guide" || fail "the help window did not come in front"
sleep 0.5
screenshot help-window

scenario=page-down
keep_picture "$guide" before
press Next Next
wait_until "$wait_limit_s" moved_since "$guide" before || fail "PageDown did not scroll the guide"

scenario=wheel
keep_picture "$guide" before
xdotool mousemove --window "$guide" 200 200 click --repeat 5 --delay 50 5
wait_until "$wait_limit_s" moved_since "$guide" before || fail "the wheel did not scroll the guide"

scenario=link
# Back to the top, then Tab to the guide's first link and Enter: it points further down
# the guide, so the view moves when, and only when, the link is followed.
press ctrl+Home Tab
sleep 0.3
keep_picture "$guide" before
press Return
wait_until "$wait_limit_s" moved_since "$guide" before || fail "Enter on a link did not follow it"
screenshot help-link-followed

scenario=raise
activate "$main_window"
press F1
wait_until "$wait_limit_s" active_is "$guide" || fail "F1 in the main window did not bring the guide in front"

scenario=close
press alt+F4
wait_until "$wait_limit_s" window_gone "$guide_title" || fail "the close command did not close the guide"
window_shown Ostrel || fail "closing the guide closed the main window"

scenario=main-window
activate "$main_window"
press alt+F4
expect_program_end "the close command"
echo "help window: ok"
