#!/usr/bin/env bash
# Runs the headless service for a while under faults and checks that it loses nothing:
# on a pseudo-terminal (modem lines from the test shim, which also records the wire),
# under the service unit's own system call filter where the sandbox runner is built,
# with both cores loaded by stress-ng; the port fails with EIO for a few seconds every
# few minutes, the pulse log is rotated (renamed, then SIGHUP) every few minutes and,
# with --step-clock as root, the system clock is stepped forward and back by a few
# seconds now and then (and always put back). Then it prints and checks:
#   - one pulse per second on the wire, but in the seconds of the faults;
#   - every pulse on the wire in the log exactly once across the rotated files, and
#     no pulse in the log that the wire did not see; no row damaged; a new file begun
#     at each rotation;
#   - the resident memory and the open descriptors flat (within 1 MB and 0), from the
#     first sample after the start-up to the last, each taken outside the faults;
#   - exit status 0 on SIGTERM.
# Usage: soak.sh <build folder> <seconds> [--step-clock]
# scripts/bench --soak SECONDS runs it on the benchmark's build.
set -euo pipefail

readonly usage="usage: $0 <build folder> <seconds> [--step-clock]"
readonly build=${1:?$usage}
readonly duration_s=${2:?$usage}
step_clock=0
if [[ ${3:-} == --step-clock ]]; then
    step_clock=1
elif [[ -n ${3:-} ]]; then
    echo "$usage" >&2
    exit 2
fi
[[ $duration_s =~ ^[0-9]+$ ]] && ((duration_s >= 60)) || { echo "soak: at least 60 seconds" >&2; exit 2; }
if ((step_clock && EUID != 0)); then
    echo "soak: --step-clock steps the system clock and needs root" >&2
    exit 2
fi

readonly program="$build/src/ostrelo"
readonly shim="$build/libpty_modem_shim.so"
readonly sandbox="$build/service_sandbox"
readonly unit="$(cd "$(dirname "$0")/.." && pwd)/systemd/ostrelo@.service.in"
for tool in script stress-ng awk; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/setup --bench installs it" >&2; exit 1; }
done
[[ -x $program && -f $shim ]] || { echo "build $build first (ostrelo, pty_modem_shim)" >&2; exit 1; }

# The faults' rhythm, scaled to the run: an hour has a port failure every 3 minutes and
# a rotation every 2.5, two minutes one every 30 and 25 s; a clock step (--step-clock)
# every 10 minutes, 5 minutes apart from its way back, or 40 s in a short run.
clamp() { local value=$1 low=$2 high=$3; ((value < low)) && value=$low; ((value > high)) && value=$high; echo "$value"; }
readonly fault_every_s=$(clamp $((duration_s / 20)) 30 180)
readonly fault_length_s=4
readonly rotate_every_s=$(clamp $((duration_s / 24)) 25 150)
readonly step_every_s=$(clamp $((duration_s / 6)) 40 600)
readonly step_s=3
readonly warmup_s=15  # start-up: the first samples of memory and descriptors come after it

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrelo-soak.XXXXXX")
pids=()
clock_ahead_s=0  # how far the clock now stands from where it would without the steps
step_clock_by() {
    date -u -s "@$(($(date -u +%s) + $1))" >/dev/null
    clock_ahead_s=$((clock_ahead_s + $1))
}
cleanup() {
    local pid
    ((clock_ahead_s == 0)) || step_clock_by $((-clock_ahead_s))
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if ((${failures:-0} == 0)); then
        rm -rf "$work"
    else
        echo "soak: the run's files are kept in $work" >&2
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

script -qfec "tty >'$work/pty'; exec sleep 100000" /dev/null </dev/null >/dev/null 2>&1 &
pids+=($!)
until [[ -s $work/pty ]]; do sleep 0.1; done
readonly pty=$(cat "$work/pty")
readonly logs="$work/state/ostrelo"
readonly unplugged="$work/unplugged"
readonly wire="$work/wire"

stress-ng --cpu "$(nproc)" --quiet --timeout $((duration_s + 60))s >/dev/null 2>&1 &
pids+=($!)
runner=()
[[ -x $sandbox ]] && runner=("$sandbox" "$unit")
# SIGHUP back to its default for the service: a caller that ignores it (nohup) would
# pass that on, and the service rightly keeps ignoring it, so no rotation would reopen.
env --default-signal=HUP LD_PRELOAD="$shim" OSTREL_TEST_UNPLUG_FLAG="$unplugged" OSTREL_TEST_WIRE_RECORD="$wire" \
    XDG_STATE_HOME="$work/state" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    "${runner[@]}" "$program" --headless --no-settings --port "$pty" --pps --log >"$work/out" 2>"$work/err" &
readonly service=$!
start_s=$(date -u +%s)

# The seconds of the faults, first and last, each widened by a second on both sides;
# those of the clock's steps also apart, where a second may come twice or never.
quiet_windows=()
step_windows=()
mark_fault() { quiet_windows+=("$(($1 - 1)) $(($2 + 1))"); }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$service/status"; }
descriptors() { find "/proc/$service/fd" -mindepth 1 -maxdepth 1 | wc -l; }
samples=()
sample() { samples+=("$(rss_kb) $(descriptors)"); }

rotations=0
faults=0
steps=0
for ((elapsed = 1; elapsed <= duration_s; elapsed++)); do
    sleep 1
    kill -0 "$service" 2>/dev/null || { echo "FAIL: the service ended after ${elapsed} s: $(cat "$work/err")"; exit 1; }
    if ((elapsed >= warmup_s && elapsed % fault_every_s == 0)); then
        sample
        from=$(date -u +%s)
        touch "$unplugged"
        sleep "$fault_length_s"
        rm -f "$unplugged"
        mark_fault "$from" $(($(date -u +%s) + 2))  # the reopen comes within a second or two
        faults=$((faults + 1))
        elapsed=$((elapsed + fault_length_s))
    fi
    if ((elapsed % rotate_every_s == 0)); then
        rotations=$((rotations + 1))
        for file in "$logs"/pulses-*.csv; do
            [[ -e $file ]] && mv "$file" "$file.$rotations"
        done
        kill -HUP "$service"
    fi
    if ((step_clock && elapsed % step_every_s == step_every_s / 2)); then
        # Forward now, back half a period later: the clock is itself again between.
        from=$(date -u +%s)
        if ((clock_ahead_s == 0)); then step_clock_by "$step_s"; else step_clock_by $((-step_s)); fi
        mark_fault $((from - step_s)) $(($(date -u +%s) + step_s + 1))
        step_windows+=("$((from - step_s - 1)) $(($(date -u +%s) + step_s + 2))")
        steps=$((steps + 1))
    fi
done
# The last sample outside any fault: the last one ended at least a second ago.
sleep 2
sample
end_s=$(date -u +%s)
kill -TERM "$service"
status=0
wait "$service" || status=$?
((clock_ahead_s == 0)) || step_clock_by $((-clock_ahead_s))

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The wire: the seconds of the DTR drops (clear with TIOCM_DTR, 2), to the nearest second.
awk '$2 == "clear" && $3 % 4 >= 2 { printf "%d\n", ($1 + 500000000) / 1000000000 }' "$wire" | sort -n >"$work/wire-seconds"
first_s=$(head -n 1 "$work/wire-seconds")
[[ -n $first_s ]] || { fail "no pulse on the wire"; first_s=$end_s; }
printf '%s\n' "${quiet_windows[@]}" >"$work/quiet"
# Per second from the first pulse to the last whole second: pulses seen, unless quiet.
read -r checked missing doubled < <(awk -v first="$first_s" -v last=$((end_s - 2)) '
    FILENAME == ARGV[1] { if (NF == 2) { from[++n] = $1; to[n] = $2 }; next }
    { count[$1]++ }
    END {
        for (s = first; s <= last; s++) {
            quiet = 0
            for (i = 1; i <= n; i++) if (s >= from[i] && s <= to[i]) quiet = 1
            if (quiet) continue
            checked++
            if (count[s] == 0) missing++
            if (count[s] > 1) doubled++
        }
        print checked + 0, missing + 0, doubled + 0
    }' "$work/quiet" "$work/wire-seconds")
echo "wire: $(wc -l <"$work/wire-seconds") pulses; $checked seconds outside the faults checked: $missing without a pulse, $doubled with more than one"
((checked > 0 && missing == 0 && doubled == 0)) || fail "not one pulse per second on the wire outside the faults"

# The log: every file opens with its header; every row is whole.
readonly row='^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6}Z,(edge|pretrig|missed-edge|missed-pretrig|held-edge|held-pretrig|port-lost|reopen|port-back|done),-?[0-9]*,(completion|entry)?,[0-9]*,[A-Za-z0-9-]+,[0-9]*,[0-9]*,[0-9]*,-?[0-9]*,[01]?,[0-9]*,-?[0-9]*,[0-9]*,[0-9]*$'
files=("$logs"/pulses-*)
damaged=0
for file in "${files[@]}"; do
    [[ $(head -n 1 "$file") == "utc_time,kind,lateness_ns,lateness_of,ioctl_ns,result,period_ns,set_width_ns,wire_width_ns,message_ns,learning,places,echo_ns,utc_bound_ns,echo_width_ns" ]] || fail "no header in $file"
    damaged=$((damaged + $(tail -n +2 "$file" | grep -cEv "$row" || true)))
done
cat "${files[@]}" | awk -F, '$2 == "edge" && $6 == "ok" { print substr($1, 1, 19) "Z" }' >"$work/log-stamps"
date -u -f "$work/log-stamps" +%s | sort -n >"$work/log-seconds"
# The seconds around a step of the clock are left out of the comparison: a second
# that came twice is rightly logged twice.
printf '%s\n' "${step_windows[@]}" >"$work/steps"
outside_steps() {
    awk 'FILENAME == ARGV[1] { if (NF == 2) { from[++n] = $1; to[n] = $2 }; next }
         { for (i = 1; i <= n; i++) if ($1 >= from[i] && $1 <= to[i]) next; print }' "$work/steps" "$1" >"$1.kept"
    mv "$1.kept" "$1"
}
outside_steps "$work/wire-seconds"
outside_steps "$work/log-seconds"
# The log names the second a pulse aimed at; the wire, to the nearest second, the same.
duplicates=$(uniq -d "$work/log-seconds" | wc -l)
unlogged=$(comm -23 <(sort -u "$work/wire-seconds") <(sort -u "$work/log-seconds") | wc -l)
unseen=$(comm -13 <(sort -u "$work/wire-seconds") <(sort -u "$work/log-seconds") | wc -l)
echo "log: ${#files[@]} files after $rotations rotations; $(wc -l <"$work/log-seconds") pulses logged ok," \
    "$duplicates twice, $unlogged on the wire but not logged, $unseen logged but not on the wire; $damaged rows damaged"
((duplicates == 0 && unlogged == 0 && unseen == 0)) || fail "the log does not hold each pulse exactly once"
((damaged == 0)) || fail "$damaged damaged rows"
# Each rotation must leave the renamed file behind and a new one begun: a service
# that kept writing into the renamed file would still log every pulse.
reopened=$(grep -c 'pulse log reopened' "$work/out" || true)
echo "rotations: $reopened of $rotations reopened by the service; $((${#files[@]} - 1)) renamed files hold rows"
((reopened == rotations && ${#files[@]} == rotations + 1)) || fail "the log was not reopened at each rotation"
echo "faults: $faults port failures of ${fault_length_s} s (EIO), $steps clock steps of ${step_s} s," \
    "under $(nproc) stress-ng workers; $([[ ${#runner[@]} -gt 0 ]] && echo "under the unit's system call filter" || echo "no sandbox")"

# Memory and descriptors: the first sample after the start-up against the last.
read -r rss_first fds_first <<<"${samples[0]}"
read -r rss_last fds_last <<<"${samples[-1]}"
echo "resident memory: $rss_first kB -> $rss_last kB; open descriptors: $fds_first -> $fds_last" \
    "(${#samples[@]} samples over $((end_s - start_s)) s)"
((rss_last - rss_first <= 1024 && rss_first - rss_last <= 1024)) || fail "resident memory moved by more than 1 MB"
((fds_last == fds_first)) || fail "open descriptors moved"
echo "exit status: $status"
((status == 0)) || fail "exit status $status: $(cat "$work/err")"
((failures == 0)) && echo "soak: ok"
exit "$failures"
