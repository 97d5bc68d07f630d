# What the benchmarks that run ostrelo itself share: a folder of their own and
# the end of what they started, the tools they need, a pseudo-terminal for its
# port, and its window started with its own settings and its Start pressed.
# Sourced; after session_begin, `work` is the run's folder and `pids` what it
# started, each stopped and the folder removed when the script exits.
#   session_begin NAME                 makes `work` (ostrelo-NAME.XXXXXX) and the exit's cleanup
#   session_require_tools TOOL...      exits, saying which, when one is missing
#   session_open_pty                   sets `pty`, the slave's path of a held-open pseudo-terminal
#   session_settings FOLDER [KEY=VALUE...]   writes FOLDER/ostrelo/ostrelo.conf: the port, 1 PPS,
#                                      Pre-trig, Tick and the log on, each KEY given set to its VALUE
#   session_start_window PROGRAM FOLDER SHIM [KEY=VALUE...]   starts the window with those settings
#                                      and the modem shim; sets `window_pid`
#   session_shown PID TITLE [POLL]     waits until a visible window of PID has TITLE (polled every POLL
#                                      seconds, 0.1 unless given); prints its id
#   session_press_start ID             activates the window and presses its Start button

session_begin() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/ostrelo-$1.XXXXXX")
    pids=()
    trap session_cleanup EXIT
}

session_cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}

session_require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/setup --bench installs it" >&2; exit 1; }
    done
}

session_open_pty() {
    # Held open by a sleeping program; its slave's path is written once it runs.
    script -qfec "tty >'$work/pty'; exec sleep 100000" /dev/null </dev/null >/dev/null 2>&1 &
    pids+=($!)
    until [[ -s $work/pty ]]; do sleep 0.1; done
    pty=$(cat "$work/pty")
}

session_settings() {
    local session_folder=$1 session_key
    shift
    local -A session_keys=([Port]=$pty [1PPS]=1 [PreTick]=1 [Tick]=1 [LogPulses]=1)
    for session_key in "$@"; do session_keys[${session_key%%=*}]=${session_key#*=}; done
    mkdir -p "$session_folder/ostrelo"
    {
        echo '[Initial]'
        for session_key in "${!session_keys[@]}"; do echo "$session_key=${session_keys[$session_key]}"; done
    } >"$session_folder/ostrelo/ostrelo.conf"
}

session_start_window() {
    # Named apart from the callers' own (often read-only) variables.
    local session_program=$1 session_folder=$2 session_shim=$3
    shift 3
    session_settings "$session_folder" "$@"
    env XDG_STATE_HOME="$session_folder" XDG_CONFIG_HOME="$session_folder" QT_QPA_PLATFORM=xcb \
        LD_PRELOAD="$session_shim" "$session_program" >"$session_folder.out" 2>&1 &
    window_pid=$!
    pids+=($window_pid)
}

session_shown() {
    local id
    until id=$(xdotool search --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n 1) && [[ -n $id ]]; do
        sleep "${3:-0.1}"
    done
    echo "$id"
}

session_press_start() {
    xdotool windowactivate --sync "$1"
    # The fourth control in the tab order is Start.
    xdotool key --delay 50 Tab Tab Tab Tab space
}
