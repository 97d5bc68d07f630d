#!/usr/bin/env bash
# Fresh runs of the program itself, headless on a pseudo-terminal (given modem
# lines by the test shim), each started cold: 20 runs of --count 3 and one run
# of 30 pulses --period 2s; then in the same run the steady 1 PPS figures over
# <seconds>, and the CPU of the process with Pre-trig, a 20 ms width and the
# log, taken from /proc from 3 s on and again once its wake guards' histories
# are full (from 35 s on), each to 35 s + <seconds>. The lateness of each pulse's completion comes from the run's own
# pulse log. Given a baseline program (another build of ostrelo), each figure is
# taken from it first, so that the two stand side by side on the same machine.
# FIRST_PHASES="cpu" runs only those of counted, slow, steady and cpu.
# Usage: first_pulse_runs.sh <build folder> <seconds> [baseline program]
set -euo pipefail

readonly usage="usage: $0 <build folder> <seconds> [baseline program]"
readonly build=${1:?$usage}
readonly seconds=${2:?$usage}
readonly baseline=${3:-}
readonly program="$build/src/ostrelo"
readonly shim="$build/libpty_modem_shim.so"
readonly counted_runs=20
readonly settle_s=3      # start-up, left out of the steady figures
readonly cpu_settle_s=35 # the wake guards' histories fill (64 wake-ups each)

# shellcheck source=program_session.sh
source "$(dirname "$0")/program_session.sh"
session_begin first

session_require_tools script awk
[[ -x $program && -f $shim ]] || { echo "build $build first (scripts/bench does)" >&2; exit 1; }
[[ -z $baseline || -x $baseline ]] || { echo "no baseline program at $baseline" >&2; exit 1; }
session_open_pty

# start <program> <folder> <option...>: the program headless on the pty; sets `started`.
start() {
    local executable=$1 folder=$2
    shift 2
    mkdir -p "$folder"
    env XDG_STATE_HOME="$folder" XDG_CONFIG_HOME="$folder" LD_PRELOAD="$shim" \
        "$executable" --headless --no-settings --port "$pty" "$@" >>"$folder.out" 2>&1 &
    started=$!
    pids+=("$started")
}

# latenesses <folder> [since]: the edges' lateness in ns, one a line, in the order logged. The
# columns are found by their names in the header, since later versions add columns after them.
latenesses() {
    cat "$1"/ostrelo/pulses-*.csv | awk -F, -v s="${2:-}" '
        $1 == "utc_time" { for (i = 1; i <= NF; i++) column[$i] = i; next }
        $column["kind"] == "edge" && $column["result"] == "ok" && substr($1, 1, 19) >= s { print $column["lateness_ns"] }'
}

# figures <title>: percentiles (µs) of the latenesses on standard input, and how many lie within 2 µs.
figures() {
    sort -n | awk -v title="$1" '
        { v[NR] = $1; if ($1 >= -2000 && $1 <= 2000) within++ }
        function at(p,   i) { i = int(p * NR + 0.5); if (i < 1) i = 1; if (i > NR) i = NR; return v[i] / 1000 }
        END {
            if (NR == 0) { printf "    %-22s no pulses\n", title; exit }
            printf "    %-22s n=%-4d p1 %6.2f  p50 %6.2f  p99 %6.2f  min %7.2f  max %7.2f  within 2 us %d\n",
                title, NR, at(.01), at(.5), at(.99), v[1] / 1000, v[NR] / 1000, within
        }'
}

# counted <program> <folder>: 20 runs of three pulses, each from a cold start.
counted() {
    local executable=$1 folder=$2 run
    for ((run = 0; run < counted_runs; run++)); do
        start "$executable" "$folder" --pps --count 3 --log
        wait "$started" || true
    done
    echo "  $counted_runs runs of --count 3, completion lateness in us (from the pulse log)"
    latenesses "$folder" | figures "every pulse"
    for pulse in 1 2 3; do
        latenesses "$folder" | awk -v p="$pulse" '(NR - 1) % 3 == p - 1' | figures "pulse $pulse of each run"
    done
}

# slow <program> <folder>: thirty pulses two seconds apart, from a cold start.
slow() {
    start "$1" "$2" --pps --period 2s --count 30 --log
    wait "$started" || true
    echo "  one run of --period 2s --count 30"
    latenesses "$2" | figures "every pulse"
    latenesses "$2" | head -n 3 | figures "its first three"
}

# steady <program> <folder>: 1 PPS for <seconds> after the settling time.
steady() {
    local since
    start "$1" "$2" --pps --log
    sleep "$settle_s"
    since=$(date -u +%Y-%m-%dT%H:%M:%S)
    sleep "$seconds"
    kill -TERM "$started"
    wait "$started" || true
    echo "  steady 1 PPS over $seconds s"
    latenesses "$2" "$since" | figures "every pulse"
}

# cpu <program> <folder>: the process's CPU with Pre-trig, a 20 ms width and the log,
# over <seconds> from the settling time on, and over <seconds> once the guards are full.
cpu() {
    local at3 at35 atEnd from mid to
    start "$1" "$2" --pps --pretrig --width 20 --log
    sleep "$settle_s"
    at3=$(awk '{ print $14 + $15 }' "/proc/$started/stat")
    from=$(date +%s.%N)
    sleep $((cpu_settle_s - settle_s))
    at35=$(awk '{ print $14 + $15 }' "/proc/$started/stat")
    mid=$(date +%s.%N)
    sleep "$seconds"
    atEnd=$(awk '{ print $14 + $15 }' "/proc/$started/stat")
    to=$(date +%s.%N)
    kill -TERM "$started"
    wait "$started" || true
    awk -v hz="$(getconf CLK_TCK)" -v a="$at3" -v b="$at35" -v c="$atEnd" -v from="$from" -v mid="$mid" -v to="$to" \
        -v s="$settle_s" -v s2="$cpu_settle_s" '
        BEGIN {
            printf "  CPU with Pre-trig, a 20 ms width and the log: %.2f %% of one core from %d s on (%.0f s), %.2f %% from %d s on (%.0f s)\n",
                100 * (c - a) / hz / (to - from), s, to - from, 100 * (c - b) / hz / (to - mid), s2, to - mid
        }'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); cores: $(taskset -pc $$ | awk '{ print $NF }')"
for phase in ${FIRST_PHASES:-counted slow steady cpu}; do
    if [[ -n $baseline ]]; then
        echo "baseline ($baseline):"
        "$phase" "$baseline" "$work/baseline-$phase"
    fi
    echo "this build ($program):"
    "$phase" "$program" "$work/$phase"
done
