#!/usr/bin/env bash
# Times ostrelo from its start to its window being shown, and reads its resident
# memory idle and running, beside a bare Qt Widgets window of the same build
# (ostrel_minimal_window), all on one private X server under openbox in one run.
# Each program starts <runs> times; the figures are the median and the largest.
# What the memory is made of comes from /proc/<pid>/smaps_rollup and the mappings
# of the running window (libraries, heap, stacks).
# Usage: start_runs.sh <build folder> [runs]
set -euo pipefail

readonly usage="usage: $0 <build folder> [runs]"
readonly build=${1:?$usage}
readonly runs=${2:-7}
readonly program="$build/src/ostrelo"
readonly minimal="$build/bench/ostrel_minimal_window"
readonly shim="$build/libpty_modem_shim.so"
readonly idle_s=3     # after the window is shown, before the idle reading
readonly running_s=5  # after Start, before the running reading

# shellcheck source=program_session.sh
source "$(dirname "$0")/program_session.sh"
session_begin start

session_require_tools script Xvfb openbox xdotool awk
[[ -x $program && -x $minimal && -f $shim ]] || { echo "build $build first (scripts/bench does)" >&2; exit 1; }
session_open_pty

background_pids=()
# shellcheck source=../tests/support/sessions/private_x.sh
source "$(dirname "$0")/../tests/support/sessions/private_x.sh"
start_private_x 800x600 || exit 1
pids+=("${background_pids[@]}")
export QT_QPA_PLATFORM=xcb

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
now_ns() { date +%s%N; }

# The window is looked for every 5 ms: the time to it is what is measured.
readonly poll_s=0.005

# one_run <kind>: prints "<ms to shown> <idle RSS kB> <running RSS kB or ->".
one_run() {
    local kind=$1 folder="$work/$1-$RANDOM" start pid id shown_ns idle running=-
    start=$(now_ns)
    if [[ $kind == minimal ]]; then
        "$minimal" >/dev/null 2>&1 &
        pid=$!
        pids+=($pid)
        id=$(session_shown "$pid" '^Minimal$' "$poll_s")
    else
        session_start_window "$program" "$folder" "$shim"
        pid=$window_pid
        id=$(session_shown "$pid" '^Ostrel$' "$poll_s")
    fi
    shown_ns=$(now_ns)
    sleep "$idle_s"
    idle=$(rss_kb "$pid")
    if [[ $kind == ostrelo ]]; then
        session_press_start "$id"
        sleep "$running_s"
        running=$(rss_kb "$pid")
        [[ -n ${keep_maps:-} ]] && cp "/proc/$pid/smaps" "$work/ostrelo.smaps"
    else
        [[ -n ${keep_maps:-} ]] && cp "/proc/$pid/smaps" "$work/minimal.smaps"
    fi
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$(((shown_ns - start) / 1000000)) $idle $running"
}

# column <n> <file>: "<median> <largest>" of column <n>.
column() {
    cut -d' ' -f"$1" "$2" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[NR] }'
}

# summary <title> <file>: median and largest of each column.
summary() {
    local shown idle running
    read -r -a shown <<<"$(column 1 "$2")"
    read -r -a idle <<<"$(column 2 "$2")"
    printf '%-24s shown after %5d ms (max %5d)   RSS idle %6.1f MB (max %6.1f)' "$1" "${shown[0]}" "${shown[1]}" \
        "$(awk -v k="${idle[0]}" 'BEGIN { print k / 1024 }')" "$(awk -v k="${idle[1]}" 'BEGIN { print k / 1024 }')"
    if [[ $(cut -d' ' -f3 "$2" | head -n1) != - ]]; then
        read -r -a running <<<"$(column 3 "$2")"
        printf '   running %6.1f MB (max %6.1f)' "$(awk -v k="${running[0]}" 'BEGIN { print k / 1024 }')" \
            "$(awk -v k="${running[1]}" 'BEGIN { print k / 1024 }')"
    fi
    printf '   (%d starts)\n' "$(wc -l <"$2")"
}

# Alternating, so that the machine's load falls on both alike.
for ((n = 0; n < runs; n++)); do
    [[ $n == $((runs - 1)) ]] && keep_maps=1
    one_run minimal >>"$work/minimal.txt"
    one_run ostrelo >>"$work/ostrelo.txt"
done
summary "bare Qt Widgets window" "$work/minimal.txt"
summary "ostrelo" "$work/ostrelo.txt"

# Where the running window's memory lies: resident kB by mapping, largest first.
for kind in minimal ostrelo; do
    echo "resident memory of the $kind window by mapping (kB, the 12 largest):"
    awk '
        /^[0-9a-f]+-[0-9a-f]+ / { name = ($6 == "" ? "[anonymous]" : $6) }
        /^Rss:/ { rss[name] += $2; total += $2 }
        END { for (n in rss) printf "  %8d  %s\n", rss[n], n; printf "  %8d  total\n", total }
    ' "$work/$kind.smaps" | sort -rn | head -n 13
done
