#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the real program as its close command does: the port it
# holds on a pseudo-terminal is released for the next user and the settings are saved.
# Signals that do not ask to stop (SIGUSR1, SIGALRM, SIGPIPE, a real-time one) leave it running.
# Usage: termination_e2e.sh <ostrelo executable> <folder for the screenshots>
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

# Start on a pseudo-terminal opens it exclusively; it takes no DTR change, so a message box
# says so while the port is still held. The signal arrives then.
scenario_signal_while_holding_the_port() {
    local signal=$1
    scenario=sig$signal
    local config="$work/config-$scenario" pty
    start_pseudo_terminal "$work/pty-$scenario"
    pty=$(cat "$work/pty-$scenario")
    opens_unprivileged "$pty" || fail "$pty cannot be opened even before the program runs"
    # Only Port and 1PPS stored: a save shows as the other three keys appearing.
    mkdir -p "$config/ostrelo"
    printf '[Initial]\nPort=%s\n1PPS=1\n' "$pty" >"$config/ostrelo/ostrelo.conf"

    start_program "$config"
    press Tab Tab Tab Tab space
    wait_until "$wait_limit_s" window_shown ostrelo || fail "no message box after Start on $pty"
    screenshot "port-held-$scenario"
    ! opens_unprivileged "$pty" || fail "the program does not hold $pty exclusively"

    local other
    for other in USR1 USR2 ALRM PIPE RTMIN; do
        kill -s "$other" "$program_pid"
    done
    ! wait_until 1 has_ended "$program_pid" || fail "the program ended on a signal that does not ask to stop"
    window_shown Ostrel || fail "the main window closed on a signal that does not ask to stop"

    kill -s "$signal" "$program_pid"
    expect_program_end "SIG$signal"
    opens_unprivileged "$pty" || fail "$pty was left exclusive after SIG$signal"
    expect_settings_file "$config/ostrelo/ostrelo.conf" \
        '[Initial]' "Port=$pty" '1PPS=1' 'Tick=1' 'Click=0' 'PreTick=0' 'LogPulses=0' 'Compensate=1'
}

[[ -x $program ]] || fail "no program at '$program'"
mkdir -p "$artifacts"
rm -f "$artifacts"/{port-held-*,failure-sig*}.png
require_tools Xvfb openbox xdotool xwd convert script setpriv
start_x_server
start_window_manager
for signal in TERM INT HUP; do
    scenario_signal_while_holding_the_port "$signal"
done
echo "PASS: screenshots in $artifacts"
