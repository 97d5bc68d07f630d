#!/usr/bin/env bash
# Runs the product itself, headless and then in its real window on a private X
# server, each on a pseudo-terminal (given modem lines by the test shim) with
# 1 PPS, Pre-trig and Tick on and the pulse log on, and prints, from each run's
# own pulse log, the lateness of its pulses and, from /proc, the CPU it used and
# the CPU of its main thread (the GUI thread in the window). Given a baseline
# program (another build of ostrelo, scripts/bench --display-baseline), it runs
# first, headless and then in its window on the same X server, so that the two
# builds are measured side by side. PRODUCT_PERIODS="20ms 100ms" adds a run of
# each face, 1 PPS alone on the grid of each period (Tick and the log on), after the others.
# Usage: product_runs.sh <build folder> <seconds per run> [baseline program]
set -euo pipefail

readonly usage="usage: $0 <build folder> <seconds per run> [baseline program]"
readonly build=${1:?$usage}
readonly seconds=${2:?$usage}
readonly baseline=${3:-}
readonly program="$build/src/ostrelo"
readonly shim="$build/libpty_modem_shim.so"
readonly settle_s=3  # start-up and the first wake-ups are left out of the figures

# shellcheck source=program_session.sh
source "$(dirname "$0")/program_session.sh"
session_begin bench

session_require_tools script Xvfb openbox xdotool awk
[[ -x $program && -f $shim ]] || { echo "build $build first (scripts/bench does)" >&2; exit 1; }
[[ -z $baseline || -x $baseline ]] || { echo "no baseline program at $baseline" >&2; exit 1; }
session_open_pty

# CPU ticks (user + system) of a process so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Nanoseconds on a CPU of a process's first thread, its GUI thread in the window.
gui_thread_ns() { awk '{ print $1 }' "/proc/$1/task/$1/schedstat"; }

# measure <pid> <log folder> <title>: waits out the settling time, then the run, and
# prints the figures of the pulses whose targets fall inside the run.
measure() {
    local pid=$1 logs=$2 title=$3 ticks_before ticks_after gui_before gui_after from to
    sleep "$settle_s"
    from=$(date -u +%s)
    ticks_before=$(cpu_ticks "$pid")
    gui_before=$(gui_thread_ns "$pid")
    sleep "$seconds"
    ticks_after=$(cpu_ticks "$pid")
    gui_after=$(gui_thread_ns "$pid")
    to=$(date -u +%s)
    kill -TERM "$pid"
    wait "$pid" || true
    local since until
    since=$(date -u -d "@$from" +%Y-%m-%dT%H:%M:%S)
    until=$(date -u -d "@$to" +%Y-%m-%dT%H:%M:%S)
    echo "$title"
    echo "  lateness of the DTR-low call, from the run's own pulse log, in us"
    report "$logs" "$since" "$until" edge missed-edge
    report "$logs" "$since" "$until" pretrig missed-pretrig
    awk -v hz="$(getconf CLK_TCK)" -v cpu=$((ticks_after - ticks_before)) -v span=$((to - from)) \
        'BEGIN { printf "  CPU share    %.2f %% of one core over %d s\n", 100 * cpu / hz / span, span }'
    awk -v ns=$((gui_after - gui_before)) -v span=$((to - from)) \
        'BEGIN { printf "  main thread  %.2f %% of one core (in the window: its GUI thread, the display)\n", ns / 1e7 / span }'
}

# report <log folder> <since> <until> <kind> <missed kind>: percentiles of one kind's
# pulses whose targets fall in [since, until) (ISO times compare as text).
report() {
    local logs=$1 since=$2 until=$3 kind=$4 missed_kind=$5 missed
    missed=$(cat "$logs"/pulses-*.csv | awk -F, -v s="$since" -v u="$until" -v k="$missed_kind" \
        'substr($1, 1, 19) >= s && substr($1, 1, 19) < u && $2 == k { n++ } END { print n + 0 }')
    cat "$logs"/pulses-*.csv |
        awk -F, -v s="$since" -v u="$until" -v k="$kind" \
            'substr($1, 1, 19) >= s && substr($1, 1, 19) < u && $2 == k && $6 == "ok" { print $3 }' |
        sort -n |
        awk -v kind="$kind" -v missed="$missed" '
            { v[NR] = $1 }
            function at(p,   i) { i = int(p * NR + 0.5); if (i < 1) i = 1; if (i > NR) i = NR; return v[i] / 1000 }
            END {
                if (NR == 0) { printf "  %-8s no pulses\n", kind; exit }
                printf "  %-8s n=%-5d p50 %7.1f  p99 %7.1f  p99.9 %7.1f  max %8.1f   missed %d\n",
                    kind, NR, at(.5), at(.99), at(.999), v[NR] / 1000, missed
            }'
}

shimmed=(LD_PRELOAD="$shim")

# headless_run <program> <folder> <title> [option...]: the program without a window, with
# 1 PPS, Pre-trig, Tick and the log unless other options are given.
headless_run() {
    local executable=$1 folder=$2 title=$3 headless
    shift 3
    (($# > 0)) || set -- --pps --pretrig --tick --log
    mkdir -p "$folder"
    env XDG_STATE_HOME="$folder" XDG_CONFIG_HOME="$folder" "${shimmed[@]}" \
        "$executable" --headless --no-settings --port "$pty" "$@" >"$folder.out" 2>&1 &
    headless=$!
    pids+=($headless)
    measure "$headless" "$folder/ostrelo" "$title"
}

if [[ -n $baseline ]]; then
    headless_run "$baseline" "$work/baseline-headless" "headless, the baseline ($baseline --headless)"
fi
headless_run "$program" "$work/headless" "headless (ostrelo --headless)"

# The window, on a private X server with a window manager, started with its own keys.
background_pids=()
# shellcheck source=../tests/support/sessions/private_x.sh
source "$(dirname "$0")/../tests/support/sessions/private_x.sh"
start_private_x 800x600 || exit 1
pids+=("${background_pids[@]}")
# window_run <program> <folder> <title> [KEY=VALUE...]: the window of <program>, started with its own keys.
window_run() {
    local executable=$1 folder=$2 title=$3
    shift 3
    session_start_window "$executable" "$folder" "$shim" "$@"
    session_press_start "$(session_shown "$window_pid" '^Ostrel$')"
    measure "$window_pid" "$folder/ostrelo" "$title"
}

if [[ -n $baseline ]]; then
    window_run "$baseline" "$work/baseline" "window of the baseline ($baseline) on Xvfb"
fi
window_run "$program" "$work/window" "window (ostrelo on Xvfb)"

for period in ${PRODUCT_PERIODS:-}; do
    headless_run "$program" "$work/headless-$period" "headless, 1 PPS every $period (ostrelo --headless --period $period)" \
        --pps --period "$period" --tick --log
    window_run "$program" "$work/window-$period" "window, 1 PPS every $period, on Xvfb" PreTick=0 "Period=$period"
done
