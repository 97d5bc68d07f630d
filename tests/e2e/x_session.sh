# Shared by the end-to-end scripts: a private X server with a window manager, the program
# started in a clean environment, keys, and bounded waits. Sourced; the script sets
# `program`, `artifacts` and `work` first, and `scenario` as it goes.
# Generous bounds: a loaded machine or a sanitizer build starts the program slowly.
readonly start_limit_s=20
readonly wait_limit_s=10

# The X server, the window manager and helpers; the program runs one at a time, apart.
background_pids=()
program_pid=
scenario=setup

fail() {
    echo "FAIL [$scenario]: $*" >&2
    if [[ -n ${DISPLAY:-} ]]; then
        screenshot "failure-$scenario" || true
    fi
    for log in "$work"/*.log "$work"/*.log.[0-9]; do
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

# shellcheck source=../support/sessions/private_x.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/sessions/private_x.sh"

# wait_until <seconds> <command...>: polls the command until it succeeds or time runs out.
wait_until() { private_x_wait "$@"; }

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

# The desktop the program is shown on, as its environment: start_x_server sets the X
# display; a Wayland session sets its own.
display_env=()
# A session bus that is plainly absent unless a script starts its own: without one, D-Bus
# would start one for the display.
session_bus_address="unix:path=$work/no-bus"

# isolated_env <settings folder>: sets `isolated`, the command prefix that runs a program
# in a clean environment, so that no desktop setting, scaling or style of the developer's
# session leaks in and no file of theirs is touched. Signals take their default action, as
# for a program started from a terminal: a script's background job would otherwise ignore
# SIGINT. The sanitizer options pass through so that a sanitizer build reports as it should.
isolated_env() {
    local variable
    isolated=(env -i --default-signal=HUP,INT,TERM PATH="$PATH" LANG=C.UTF-8 HOME="$work/home"
        XDG_CONFIG_HOME="$1" XDG_RUNTIME_DIR="$work/runtime" "${display_env[@]}"
        DBUS_SESSION_BUS_ADDRESS="$session_bus_address")
    for variable in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
        if [[ -n ${!variable:-} ]]; then
            isolated+=("$variable=${!variable}")
        fi
    done
}


# The X server and its window manager, started together.
start_x_server() {
    start_private_x 640x480 || fail "no private X server"
    display_env=(DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb)
}

# The program's own folders; the window manager came with the server.
start_window_manager() {
    mkdir -p "$work/home"
    mkdir -m 700 "$work/runtime"
}

# Prints the id of the program's visible window titled exactly $1.
find_window() {
    xdotool search --all --onlyvisible --pid "$program_pid" --name "^$1\$" 2>/dev/null | head -n 1
}

window_shown() { [[ -n $(find_window "$1") ]]; }
window_gone() { [[ -z $(find_window "$1") ]]; }

# start_program <settings folder> [NAME=value...]: sets program_pid and main_window; the
# variables given join the program's clean environment.
start_program() {
    isolated_env "$1"
    "${isolated[@]}" "${@:2}" "$program" >"$work/$scenario.log" 2>&1 &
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

pty_named() { [[ -s $1 ]]; }

# start_pseudo_terminal <file>: a pseudo-terminal held open by a sleeping program; its slave's
# path goes to <file>. Run as root, the slave is opened up to everyone, so that an
# unprivileged user can show whether it is free.
start_pseudo_terminal() {
    script -qfec "tty >'$1'; exec sleep 600" /dev/null </dev/null >/dev/null 2>&1 &
    background_pids+=($!)
    wait_until "$wait_limit_s" pty_named "$1" || fail "no pseudo-terminal"
    if ((EUID == 0)); then
        chmod 0666 "$(cat "$1")"
    fi
}

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing; scripts/setup --test installs it"
    done
}

readonly nobody=65534

# Whether a user without privileges may open the device now: exclusive mode refuses every
# opener but root. Root tries as the user nobody, anyone else as themselves.
opens_unprivileged() {
    local open=(sh -c 'exec 3<>"$1"' sh "$1")
    if ((EUID == 0)); then
        setpriv --reuid="$nobody" --regid="$nobody" --clear-groups -- "${open[@]}" 2>/dev/null
    else
        "${open[@]}" 2>/dev/null
    fi
}
