#!/usr/bin/env bash
# The tick through a real sound server: the program, headless with Tick on, plays
# through ALSA's default device into a private PipeWire whose only output is a
# null sink; the sink's monitor is recorded, and every turn of the second must
# have its tick, and the program's own stop line must say how its sound went.
# A run during which the system clock stepped (the turns moved under it) is
# void and run again. Skips (77) only where PipeWire cannot run.
# Usage: sound_e2e.sh <ostrelo> <tick_monitor>
set -euo pipefail

readonly program=${1:?usage: $0 <ostrelo> <tick_monitor>}
readonly monitor=${2:?usage: $0 <ostrelo> <tick_monitor>}
readonly run_s=7
readonly settle_s=1.5  # start-up: the stream opens and fills before the first aimed turn

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrelo-sound-e2e.XXXXXX")
source "$(dirname "$0")/../support/sound/pipewire_session.sh"
trap 'stop_pipewire; rm -rf "$work"' EXIT

if ! start_pipewire 2>"$work/start.err"; then
    echo "SKIP: PipeWire cannot run here: $(cat "$work/start.err")"
    exit 77
fi

# attempt: one run of the program under the monitor, its output in monitor.out.
attempt() {
    "$monitor" "$pipewire_sink" "$settle_s" "$run_s" -- timeout -s INT -k 10 "$run_s" \
        "$program" --headless --no-settings --port "" --tick >"$work/monitor.out" 2>&1 || true
    cat "$work/monitor.out"
}

readonly attempts=3
for ((tried = 1; ; ++tried)); do
    attempt
    grep -q '^clock stepped' "$work/monitor.out" || break
    if ((tried == attempts)); then
        echo "FAIL: the system clock stepped during each of $attempts runs"
        exit 1
    fi
    echo "the run is void: the system clock stepped during it; again"
done

summary=$(grep '^heard ' "$work/monitor.out") || { echo "FAIL: no summary from the monitor"; exit 1; }
read -r _ heard _ due _ <<<"$summary"
if ((due < run_s - 3)); then
    echo "FAIL: only $due turns were due in ${run_s} s"
    exit 1
fi
if ((heard != due)); then
    echo "FAIL: $heard ticks heard of $due turns"
    exit 1
fi
if ! grep -q ' stopped (SIGINT): .*; Sound: aimed at the turn, output delay ' "$work/monitor.out"; then
    echo "FAIL: the stop line does not say how the sound was played"
    exit 1
fi
echo "PASS: $heard ticks heard of $due turns"
