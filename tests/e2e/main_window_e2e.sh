#!/usr/bin/env bash
# Drives the real program on a private X server with a window manager, by keys as a
# person would, and judges it by the settings file it leaves behind.
# Usage: main_window_e2e.sh <ostrelo executable> <folder for the screenshots>
set -euo pipefail

readonly usage="usage: $0 <ostrelo executable> <folder for the screenshots>"
readonly program=${1:?$usage}
readonly artifacts=${2:?$usage}
# Generous bounds: a loaded machine or a sanitizer build starts the program slowly.
readonly start_limit_s=20
readonly wait_limit_s=10

# Never the developer's own display or session: every X client here talks to our server.
unset DISPLAY XAUTHORITY WAYLAND_DISPLAY
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrelo-e2e.XXXXXX")
# The X server and the window manager; the program runs one at a time, apart.
background_pids=()
program_pid=
scenario=setup

fail() {
    echo "FAIL [$scenario]: $*" >&2
    if [[ -n ${DISPLAY:-} ]]; then
        screenshot "failure-$scenario" || true
    fi
    for log in "$work"/*.log; do
        [[ -s $log ]] && { echo "--- ${log##*/}"; cat "$log"; } >&2
    done
    exit 1
}

# True once the process is gone or only a zombie waiting to be reaped.
has_ended() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    [[ ${stat%% *} == Z ]]
}

# wait_until <seconds> <command...>: polls the command until it succeeds or time runs out.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

stop_all() {
    local pid
    for pid in $program_pid "${background_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $program_pid "${background_pids[@]}"; do
        wait_until 5 has_ended "$pid" || kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap 'stop_all; rm -rf "$work"' EXIT
trap 'echo "FAIL [$scenario]: interrupted" >&2; exit 1' INT TERM HUP

# isolated_env <settings folder>: sets `isolated`, the command prefix that runs a program
# in a clean environment, so that no desktop setting, scaling or style of the developer's
# session leaks in and no file of theirs is touched. The sanitizer options pass through so
# that a sanitizer build reports as it should.
isolated_env() {
    local variable
    isolated=(env -i PATH="$PATH" LANG=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$1"
        XDG_RUNTIME_DIR="$work/runtime" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb)
    # A session bus that is plainly absent: without one, D-Bus would start one for the display.
    isolated+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus")
    for variable in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
        if [[ -n ${!variable:-} ]]; then
            isolated+=("$variable=${!variable}")
        fi
    done
}

display_number_written() { grep -qx '[0-9]\+' "$work/display"; }

# -displayfd picks a free display number and writes it once the server accepts clients.
start_x_server() {
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    background_pids+=($!)
    wait_until "$wait_limit_s" display_number_written || fail "Xvfb did not start"
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
}

# openbox publishes the current desktop once it manages the screen.
window_manager_ready() { xdotool get_desktop >/dev/null 2>&1; }

# The window manager is what turns alt+F4 into the close command.
start_window_manager() {
    mkdir -p "$work/home" "$work/wm-config"
    mkdir -m 700 "$work/runtime"
    isolated_env "$work/wm-config"
    # A simple command, so that $! is the window manager itself and not a subshell.
    "${isolated[@]}" openbox --sm-disable >"$work/openbox.log" 2>&1 &
    background_pids+=($!)
    wait_until "$wait_limit_s" window_manager_ready || fail "openbox did not start"
}

# Prints the id of the program's visible window titled exactly $1.
find_window() {
    xdotool search --all --onlyvisible --pid "$program_pid" --name "^$1\$" 2>/dev/null | head -n 1
}

window_shown() { [[ -n $(find_window "$1") ]]; }
window_gone() { [[ -z $(find_window "$1") ]]; }

# start_program <settings folder>: sets program_pid and main_window.
start_program() {
    isolated_env "$1"
    "${isolated[@]}" "$program" >"$work/$scenario.log" 2>&1 &
    program_pid=$!
    wait_until "$start_limit_s" window_shown Ostrel || fail "the main window did not appear"
    main_window=$(find_window Ostrel)
    activate "$main_window"
}

# Keys go to the window with the input focus, so make it the active one first.
activate() {
    timeout "$wait_limit_s" xdotool windowactivate --sync "$1" || fail "window $1 could not be activated"
}

press() { xdotool key --delay 50 "$@"; }

screenshot() {
    xwd -root -silent | convert xwd:- "png:$artifacts/$1.png"
}

# Waits for the program to end and checks that it ended normally.
expect_program_end() {
    local status=0
    wait_until "$wait_limit_s" has_ended "$program_pid" || fail "the program did not end after $1"
    wait "$program_pid" || status=$?
    program_pid=  # reaped: its number may now belong to someone else
    ((status == 0)) || fail "the program ended with status $status after $1"
}

# The settings file must hold exactly these lines, in any order.
expect_settings_file() {
    local file=$1 expected actual
    shift
    [[ -f $file ]] || fail "no settings file at $file"
    expected=$(printf '%s\n' "$@" | sort)
    actual=$(grep -v '^$' "$file" | sort)
    [[ $actual == "$expected" ]] || fail "$(printf 'settings file differs\n--- expected\n%s\n--- found\n%s' \
        "$expected" "$actual")"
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
    press alt+F4
    expect_program_end "the close command"
    expect_settings_file "$config/ostrelo/ostrelo.conf" \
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
    press alt+F4
    expect_program_end "the close command"
    expect_settings_file "$config/ostrelo/ostrelo.conf" \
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
    press Escape alt+F4
    expect_program_end "the close command"
    expect_settings_file "$config/ostrelo/ostrelo.conf" \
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
for tool in Xvfb openbox xdotool xwd convert; do
    command -v "$tool" >/dev/null || fail "$tool is missing; scripts/setup --test installs it"
done
start_x_server
start_window_manager
scenario_blank_port_then_close
scenario_typed_port_then_close
scenario_bad_port_then_close
scenario_about_box_and_help
echo "PASS: screenshots in $artifacts"
