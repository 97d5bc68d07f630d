#!/usr/bin/env bash
# The program's own time message read by gpsd: ostrelo --headless pulses one
# end of a socat pseudo-terminal pair (the modem-line shim gives it the DTR
# line a pseudo-terminal lacks) and writes ZDA and RMC after each pulse; gpsd
# reads the other end, and each TPV that gpspipe reports names the second of a
# pulse in the run's log, whose message rows say each was written.
# Usage: nmea_ostrelo_e2e.sh <ostrelo executable> <modem-line shim>
set -euo pipefail

readonly usage="usage: $0 <ostrelo executable> <modem-line shim>"
readonly ostrelo=${1:?$usage}
readonly shim=${2:?$usage}
export PATH="$PATH:/usr/sbin:/sbin"
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrelo-nmea-run.XXXXXX")
scenario=setup
started=()  # "pid name" of every process this test started

source "$(dirname "$0")/gpsd_session.sh"

for tool in socat gpsd gpspipe; do
    command -v "$tool" >/dev/null ||
        skip "$tool is not installed: scripts/setup --test installs gpsd, gpsd-clients, socat and chrony"
done
[[ -x $ostrelo ]] || fail "no ostrelo at '$ostrelo'"
[[ -f $shim ]] || fail "no modem-line shim at '$shim'"

scenario=pseudo-terminal-pair
start socat socat "pty,raw,echo=0,link=$work/A" "pty,raw,echo=0,link=$work/B"
wait_until 5 test -e "$work/A" -a -e "$work/B" || fail "socat made no pair"
gpsd_port=$(free_port) || fail "no free port"
start gpsd gpsd -N -n -s 9600 -S "$gpsd_port" -F "$work/gpsd.sock" "$work/B"
wait_until 10 listening "$gpsd_port" || fail "gpsd does not listen on $gpsd_port"

scenario=ostrelo-feeds-gpsd
start gpspipe gpspipe -w "127.0.0.1:$gpsd_port"
# Under the sanitizers the shim comes before their runtime, which they then accept.
env -i PATH="$PATH" HOME="$work" XDG_STATE_HOME="$work/state" LD_PRELOAD="$shim" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
    "$ostrelo" --headless --no-settings --port "$work/A" --pps --log --count 14 \
    --message zda+rmc --baud 9600 --message-delay 100 --position 52.2053,0.1218 >"$work/ostrelo.log" 2>&1 ||
    fail "ostrelo ended with status $?"
grep -q 'time message: ZDA+RMC at 9600 Bd, +100 ms' "$work/ostrelo.log" || fail "the start line does not say the message"
sleep 0.5
csv=$(find "$work/state" -name 'pulses-*.csv' | sort | head -n 1)
[[ -n $csv ]] || fail "no pulse log"
# The seconds of the pulses sent, and of the messages written after them.
mapfile -t pulses < <(awk -F, '$2 == "edge" && $6 == "ok" { print substr($1, 1, 19) "Z" }' $(find "$work/state" -name 'pulses-*.csv' | sort) |
    while read -r time; do date -u -d "$time" +%s; done)
mapfile -t messages < <(awk -F, '$2 == "message" && ($6 == "message-sent" || $6 == "message-late") { print substr($1, 1, 19) "Z" }' \
    $(find "$work/state" -name 'pulses-*.csv' | sort) | while read -r time; do date -u -d "$time" +%s; done)
((${#pulses[@]} == 14)) || fail "${#pulses[@]} of 14 pulses were sent"
# The last one too: a run that ends by its count writes its last pulse's message before it ends.
[[ "${messages[*]}" == "${pulses[*]}" ]] ||
    fail "${#messages[@]} messages were written for 14 pulses, naming ${messages[*]}, not ${pulses[*]}"
[[ " ${pulses[*]} " == *" ${messages[0]} "* ]] || fail "the first message names ${messages[0]}, no pulse's second"
mapfile -t seen < <(grep '"class":"TPV"' "$work/gpspipe.log" | sed -n 's/.*"time":"\([^"]*\)".*/\1/p' |
    while read -r time; do date -u -d "$time" +%s; done)
# gpsd takes a few sentences to know the device; from then on every second has its report.
((${#seen[@]} >= 4)) || fail "gpsd reported ${#seen[@]} TPVs for ${#messages[@]} messages"
for second in "${seen[@]}"; do
    [[ " ${messages[*]} " == *" $second "* ]] || fail "gpsd's TPV names $second, no message's (${messages[*]})"
done
last=${#seen[@]}
expected=("${messages[@]: -$last}")
[[ "${seen[*]}" == "${expected[*]}" ]] || fail "gpsd's TPV seconds ${seen[*]} are not the last messages' ${expected[*]}"
# RMC's status follows the kernel's trust in the clock: V, gpsd's no fix
# (mode 1) without a position, while this machine's clock is not synchronized;
# A with the fixed position otherwise.
tpvs=$(grep '"class":"TPV"' "$work/gpspipe.log")
if grep -q 'clock not synchronized' "$work/ostrelo.log"; then
    [[ $(grep -c '"mode":1,' <<<"$tpvs") -eq ${#seen[@]} ]] || fail "a fix was reported for an unsynchronized clock: $tpvs"
    ! grep -q '"lat":' <<<"$tpvs" || fail "a position was reported without a fix: $tpvs"
    echo "ok: the clock is not synchronized here, and gpsd reported no fix (RMC status V)"
else
    ! grep '"mode":[23],' <<<"$tpvs" | grep -vq '"lat":52.2053.*"lon":0.1218' ||
        fail "a fix without the fixed position: $tpvs"
fi
echo "ok: gpsd reported the TPV of each of ${#seen[@]} pulses' seconds, ${seen[0]} to ${seen[-1]}, from ostrelo's own messages"
