#!/usr/bin/env bash
# A port that goes away while the real window pulses on it: the status area says so, no
# message box appears, the port is tried again once a second, and the pulses resume by
# themselves when it is back. The pulse log, written by the window, is the record.
# Usage: port_loss_e2e.sh <ostrelo executable> <folder for the screenshots> <modem-line shim>
set -euo pipefail

readonly usage="usage: $0 <ostrelo executable> <folder for the screenshots> <modem-line shim>"
readonly program=${1:?$usage}
readonly artifacts=${2:?$usage}
readonly shim=${3:?$usage}

# Never the developer's own display or session: every X client here talks to our server.
unset DISPLAY XAUTHORITY WAYLAND_DISPLAY
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrelo-e2e.XXXXXX")
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
trap 'stop_all; rm -rf "$work"' EXIT
trap 'echo "FAIL [$scenario]: interrupted" >&2; exit 1' INT TERM HUP

readonly unplugged="$work/unplugged"
readonly logs="$work/state/ostrelo"

# count_logged <kind> [result]: lines of that kind (and result) in the day's pulse logs.
count_logged() {
    cat "$logs"/pulses-*.csv 2>/dev/null | awk -F, -v kind="$1" -v result="${2:-}" \
        '$2 == kind && (result == "" || $6 == result) { n++ } END { print n + 0 }'
}
logged_at_least() { (($(count_logged "$1" "${3:-}") >= $2)); }

# Only windows of the program count: a message box would be a second one.
program_windows() { xdotool search --all --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l; }

scenario=port-lost-and-back
require_tools Xvfb openbox xdotool xwd convert script awk
[[ -x $program ]] || fail "no program at '$program'"
[[ -f $shim ]] || fail "no modem-line shim at '$shim'"
mkdir -p "$artifacts"
rm -f "$artifacts"/port-lost*.png "$artifacts"/failure-port-lost*.png
start_x_server
start_window_manager
start_pseudo_terminal "$work/pty"
pty=$(cat "$work/pty")
config="$work/config"
mkdir -p "$config/ostrelo"
printf '[Initial]\nPort=%s\n1PPS=1\nTick=0\nLogPulses=1\n' "$pty" >"$config/ostrelo/ostrelo.conf"

# The shim gives the pseudo-terminal the DTR line it lacks, and fails it with EIO while
# $unplugged exists, as a pulled USB adapter does. A sanitizer build would object to a
# library loaded before its own runtime.
start_program "$config" LD_PRELOAD="$shim" OSTREL_TEST_UNPLUG_FLAG="$unplugged" \
    XDG_STATE_HOME="$work/state" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
press Tab Tab Tab Tab space
# The log is written out at least once a second.
wait_until "$start_limit_s" logged_at_least edge 2 ok || fail "no pulses logged on $pty"
((${#main_window} > 0 && $(program_windows) == 1)) || fail "more than the main window is shown after Start"

touch "$unplugged"
wait_until "$wait_limit_s" logged_at_least port-lost 1 || fail "the loss of the port was not logged"
wait_until "$wait_limit_s" logged_at_least reopen 2 EIO || fail "the lost port was not tried again each second"
screenshot port-lost
(($(program_windows) == 1)) || fail "a message box appeared for the lost port"
edges_before_return=$(count_logged edge ok)

rm "$unplugged"
wait_until "$wait_limit_s" logged_at_least port-back 1 || fail "the port's return was not logged"
wait_until "$wait_limit_s" logged_at_least edge $((edges_before_return + 2)) ok ||
    fail "the pulses did not resume on their own"
screenshot port-back
(($(program_windows) == 1)) || fail "a message box appeared when the port came back"
# Every pulse line before the loss failed at most once, with the loss's own errno.
(($(count_logged edge EIO) == 1)) || fail "$(count_logged edge EIO) failed edges logged, not 1"

press alt+F4
expect_program_end "the close command"
echo "PASS: screenshots in $artifacts"
