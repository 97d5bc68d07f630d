# The helpers of the runs with gpsd, sourced once `work` (the run's folder),
# `scenario` and `started` are set: every process started here is stopped at
# the end by the pid it was started with, and only if it is still the process
# that was started.

stop_all() {
    local entry pid name
    for entry in "${started[@]}"; do
        pid=${entry%% *}
        name=${entry#* }
        # Only the process started here: its pid may have been reused once it ended.
        if [[ -r /proc/$pid/cmdline ]] && [[ $(tr '\0' '\n' 2>/dev/null <"/proc/$pid/cmdline" | head -n1) == *"$name" ]]; then
            kill "$pid" 2>/dev/null || true
        fi
    done
    for entry in "${started[@]}"; do
        wait "${entry%% *}" 2>/dev/null || true
    done
    started=()
}
trap 'stop_all; rm -rf "$work"' EXIT
trap 'echo "FAIL [$scenario]: interrupted" >&2; exit 1' INT TERM HUP

fail() {
    echo "FAIL [$scenario]: $*" >&2
    for log in "$work"/*.log; do
        [[ -s $log ]] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}
skip() {
    echo "SKIP: $*" >&2
    exit 77
}

# free_port: a loopback port no one listens on now.
free_port() {
    local port attempt
    for attempt in {1..100}; do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}
# wait_until <seconds> <command...>: true once the command is, false after the time.
wait_until() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.1
    done
}
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# start <name> <command...>: in the background, remembered for stop_all; its output in <name>.log.
start() {
    local name=$1
    shift
    "$@" >"$work/$name.log" 2>&1 &
    started+=("$! $1")
}
