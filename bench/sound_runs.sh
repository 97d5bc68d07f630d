#!/usr/bin/env bash
# The tick and the beep through a real sound server: a private PipeWire with a
# null sink as the default output, the program headless playing through ALSA's
# default device as on a desktop, and the sink's monitor recorded by a
# libpipewire client that times each sound's first sample by the graph's clock.
# Prints, for Tick, Beep and both, how many turns of the second had their sound
# and how late after the second it was (p50, p99, max). Given a second program
# (another build, for one), runs it the same way and prints it beside.
# SOUND_SETS="--tick --beep" (sets of options, ";" between) runs only those, and
# SOUND_SETS= none of them;
# SOUND_LOAD=1 keeps every core busy with stress-ng throughout. The monitor's
# capture runs at real-time priority below the program's threads, so that it
# misses no cycle of a loaded machine; TICK_MONITOR_NORMAL_PRIORITY=1 leaves it
# at normal priority, as it once ran, to compare. SOUND_WINDOW=1 then runs the
# window with Tick and Beep on a private X server (Xvfb and openbox) the same way.
# Usage: sound_runs.sh <ostrelo> <tick_monitor> <seconds per run> [<other ostrelo> <its name>]
set -euo pipefail

readonly program=${1:?usage: $0 <ostrelo> <tick_monitor> <seconds> [<other ostrelo> <its name>]}
readonly monitor=${2:?usage: $0 <ostrelo> <tick_monitor> <seconds> [<other ostrelo> <its name>]}
readonly seconds=${3:?usage: $0 <ostrelo> <tick_monitor> <seconds> [<other ostrelo> <its name>]}
readonly other=${4:-}
readonly other_name=${5:-other}
readonly settle_s=2  # start-up is left out of the figures

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrelo-sound-bench.XXXXXX")
source "$(dirname "$0")/../tests/support/sound/pipewire_session.sh"
load_pid=""
trap 'stop_pipewire; [[ -n $load_pid ]] && kill "$load_pid" 2>/dev/null; rm -rf "$work"' EXIT
start_pipewire
if [[ ${SOUND_LOAD:-0} == 1 ]]; then
    command -v stress-ng >/dev/null || { echo "stress-ng is missing: scripts/setup --bench installs it" >&2; exit 1; }
    stress-ng --cpu "$(nproc)" --quiet &
    load_pid=$!
    echo "under load: stress-ng --cpu $(nproc)"
fi

# report_monitor: whether the monitor itself missed cycles, which missed turns fell
# in them, and the latest sounds, from the last run's output.
report_monitor() {
    grep '^capture at' "$work/run.out" | sed 's/^/    /' || true
    printf '    missed turns: %s, of which in a gap of the recording: %s\n' \
        "$(grep -c '^missed the turn' "$work/run.out" || true)" "$(grep -c 'in a gap of the recording' "$work/run.out" || true)"
    printf '    latest five (ms): %s\n' "$(sed -n 's/^lateness \(.*\) ms$/\1/p' "$work/run.out" | sort -g | tail -n5 | tr '\n' ' ')"
}

# run <label> <program> <options...>: one run, its summary line.
run() {
    local label=$1 binary=$2
    shift 2
    "$monitor" "$pipewire_sink" "$settle_s" "$((seconds + settle_s))" -- timeout -s INT -k 10 "$((seconds + settle_s))" \
        "$binary" --headless --no-settings --port "" "$@" >"$work/run.out" 2>&1 || true
    printf '%-30s %s\n' "$label" "$(grep '^heard ' "$work/run.out" || echo 'no result')"
    grep '^clock stepped' "$work/run.out" | sed 's/^/    void: /' || true
    report_monitor
    # The program's own account at its stop: late and lost sounds, the delay it aimed with.
    grep -o 'Sound: [^;]*' "$work/run.out" | tail -n1 | sed 's/^/    /' || true
}

quantum=$(pw-metadata -n settings 0 clock.quantum 2>/dev/null | sed -n "s/.*value:'\([0-9]*\)'.*/\1/p")
echo "PipeWire null sink at 48 kHz${quantum:+, graph quantum $quantum frames}; ${seconds} s per run"
IFS=';' read -r -a sets <<<"${SOUND_SETS---tick;--beep;--tick --beep}"
for options in "${sets[@]}"; do
    [[ -n $other ]] && run "$other_name $options" "$other" $options
    run "this build $options" "$program" $options
done

if [[ ${SOUND_WINDOW:-0} == 1 ]]; then
    background_pids=()
    # shellcheck source=../tests/support/sessions/private_x.sh
    source "$(dirname "$0")/../tests/support/sessions/private_x.sh"
    trap 'stop_pipewire; [[ -n $load_pid ]] && kill "$load_pid" 2>/dev/null; kill "${background_pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
    start_private_x 800x600
    # The window takes a moment to show and be started by its keys; it gives no account of its own.
    window_settle_s=5
    "$monitor" "$pipewire_sink" "$window_settle_s" "$((seconds + window_settle_s))" -- \
        "$(dirname "$0")/sound_window.sh" "$program" "$work/window" "$((seconds + window_settle_s))" >"$work/run.out" 2>&1 || true
    printf '%-30s %s\n' "window on Xvfb --tick --beep" "$(grep '^heard ' "$work/run.out" || echo 'no result')"
    grep '^clock stepped' "$work/run.out" | sed 's/^/    void: /' || true
    report_monitor
fi
