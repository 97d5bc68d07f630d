#!/usr/bin/env bash
# The time message's cost to the pulse: the headless program pulses one end of
# a socat pseudo-terminal pair (the modem-line shim gives it DTR) for <seconds>
# pulses, once without a message and once with ZDA+RMC at 9600 Bd after every
# pulse, the other end read and thrown away. From each run's pulse log: the
# edge's completion lateness at p50 and p99; from the message run, how far the
# write's start was from its delay (message_ns minus the delay) at p50, p99 and
# its largest, and the results; and the process's CPU (user + system) for each
# run, as a share of one core. Run it pinned: taskset -c 13,14 bench/message_runs.sh ...
# Usage: message_runs.sh <build folder> [seconds] [delay ms]
set -euo pipefail

readonly usage="usage: $0 <build folder> [seconds] [delay ms]"
readonly build=${1:?$usage}
readonly seconds=${2:-60}
readonly delay_ms=${3:-100}
readonly program="$build/src/ostrelo"
readonly shim="$build/libpty_modem_shim.so"
[[ -x $program && -f $shim ]] || { echo "build $build first" >&2; exit 1; }
command -v socat >/dev/null || { echo "socat is not installed" >&2; exit 1; }

# shellcheck source=program_session.sh
source "$(dirname "$0")/program_session.sh"
session_begin message-bench

socat "pty,raw,echo=0,link=$work/A" "pty,raw,echo=0,link=$work/B" &
pids+=("$!")
for _ in {1..50}; do [[ -e $work/A && -e $work/B ]] && break; sleep 0.1; done
cat "$work/B" >/dev/null &
pids+=("$!")

# run <name> <options...>: one run of <seconds> pulses; its log and CPU in <name>.*
run() {
    local name=$1
    shift
    env -i PATH="$PATH" HOME="$work" XDG_STATE_HOME="$work/$name" LD_PRELOAD="$shim" \
        /usr/bin/time -f '%U %S %e' -o "$work/$name.cpu" \
        "$program" --headless --no-settings --port "$work/A" --pps --log --count "$seconds" "$@" \
        >"$work/$name.out" 2>&1 || { echo "the $name run failed:" >&2; cat "$work/$name.out" >&2; exit 1; }
    cat "$work/$name"/ostrelo/pulses-*.csv >"$work/$name.csv"
}

# percentiles <file of numbers>: "p50 p99 max" of them, in the unit given.
percentiles() {
    sort -n "$1" | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print "- - -"; exit }
        i50 = int(0.50 * (NR - 1)) + 1; i99 = int(0.99 * (NR - 1)) + 1
        printf "%.2f %.2f %.2f\n", v[i50], v[i99], v[NR] }'
}

summary() {
    local name=$1
    awk -F, '$2 == "edge" && $6 == "ok" { print $3 / 1000 }' "$work/$name.csv" >"$work/$name.edge"
    read -r p50 p99 max < <(percentiles "$work/$name.edge")
    read -r user system elapsed <"$work/$name.cpu"
    cpu=$(awk -v u="$user" -v s="$system" -v e="$elapsed" 'BEGIN { printf "%.3f", 100 * (u + s) / e }')
    echo "$name: $(wc -l <"$work/$name.edge") edges; completion lateness p50 $p50 µs, p99 $p99 µs, max $max µs; CPU $cpu % of a core (user ${user}s, system ${system}s over ${elapsed}s)"
}

echo "message_runs: $seconds pulses each, on CPUs $(taskset -pc $$ | sed 's/.*: //'); load average $(cut -d' ' -f1-3 /proc/loadavg)"
run plain
run message --message zda+rmc --baud 9600 --message-delay "$delay_ms"
summary plain
summary message
awk -F, -v d="$delay_ms" '$2 == "message" && $10 != "" { print ($10 - d * 1000000) / 1000 }' "$work/message.csv" \
    >"$work/message.start"
read -r p50 p99 max < <(percentiles "$work/message.start")
results=$(awk -F, '$2 == "message" { n[$6]++ } END { for (r in n) printf "%s %d, ", r, n[r] }' "$work/message.csv")
echo "message start after its delay of $delay_ms ms: p50 $p50 µs, p99 $p99 µs, max $max µs; ${results%, }"
