#!/usr/bin/env bash
# The time message read by what labs run in place of a GPS receiver: the
# message thread writes ZDA and RMC to one end of a socat pseudo-terminal pair,
# gpsd reads the other, and gpspipe reports a TPV whose time is each message's
# second, with the fixed position while the clock is trusted; RMC's status V
# (the clock not synchronized) is a TPV without a fix. Then chronyd, which
# never sets this machine's clock (-x), takes the same messages from gpsd's
# shared memory as refclock SHM 0 and names the source. Every server listens
# on a free loopback port, or a socket in a folder of its own, and is stopped
# at the end by the pid it was started with.
# Usage: nmea_gpsd_e2e.sh <message_feeder>
set -euo pipefail

readonly usage="usage: $0 <message_feeder>"
readonly feeder=${1:?$usage}
export PATH="$PATH:/usr/sbin:/sbin"
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrelo-nmea.XXXXXX")
scenario=setup
started=()  # "pid name" of every process this test started

source "$(dirname "$0")/gpsd_session.sh"

# feed <log> <arguments of message_feeder after the device...>: the messages for some seconds.
feed() {
    local out=$1
    shift
    "$feeder" "$@" >"$work/$out" 2>"$work/$out.err" || fail "the feeder failed: $(cat "$work/$out.err")"
}

# sent_seconds <feeder output>: the UTC seconds that were written, one a line.
sent_seconds() { awk '$1 == "sent" || $1 == "late" { print $2 }' "$1"; }

# tpv_seconds <gpspipe output> [<mode>]: the UTC second of each TPV (of that mode), one a line.
tpv_seconds() {
    grep '"class":"TPV"' "$1" | { if [[ -n ${2:-} ]]; then grep "\"mode\":$2,"; else cat; fi; } |
        sed -n 's/.*"time":"\([^"]*\)".*/\1/p' | while read -r time; do date -u -d "$time" +%s; done
}

for tool in socat gpsd gpspipe; do
    command -v "$tool" >/dev/null ||
        skip "$tool is not installed: scripts/setup --test installs gpsd, gpsd-clients, socat and chrony"
done
[[ -x $feeder ]] || fail "no feeder at '$feeder'"

scenario=pseudo-terminal-pair
start socat socat "pty,raw,echo=0,link=$work/A" "pty,raw,echo=0,link=$work/B"
wait_until 5 test -e "$work/A" -a -e "$work/B" || fail "socat made no pair"
gpsd_port=$(free_port) || fail "no free port"
start gpsd gpsd -N -n -s 9600 -S "$gpsd_port" -F "$work/gpsd.sock" "$work/B"
wait_until 10 listening "$gpsd_port" || fail "gpsd does not listen on $gpsd_port"

scenario=time-each-second
start gpspipe gpspipe -w "127.0.0.1:$gpsd_port"
# gpsd knows the device after some 6 s here, later on a loaded machine: 16 seconds leave it time.
feed trusted.out "$work/A" 16 zda+rmc trusted 9600 GP 52.2053,0.1218
sleep 0.5
mapfile -t sent < <(sent_seconds "$work/trusted.out")
mapfile -t seen < <(tpv_seconds "$work/gpspipe.log")
((${#sent[@]} >= 15)) || fail "only ${#sent[@]} of 16 messages were sent on time: $(cat "$work/trusted.out")"
# gpsd takes a few sentences to know the device; from then on every second has its report.
((${#seen[@]} >= 4)) || fail "gpsd reported ${#seen[@]} TPVs for 16 messages"
first=-1
for i in "${!sent[@]}"; do [[ ${sent[$i]} == "${seen[0]}" ]] && first=$i; done
((first >= 0)) || fail "gpsd's first TPV names ${seen[0]}, a second no message named (${sent[*]})"
expected=("${sent[@]:first}")
[[ "${seen[*]}" == "${expected[*]}" ]] || fail "gpsd's TPV seconds ${seen[*]} are not the messages' ${expected[*]}"
fixes=$(grep '"class":"TPV"' "$work/gpspipe.log" | grep -c '"mode":2,.*"lat":52.2053.*"lon":0.1218' || true)
((fixes == ${#seen[@]})) || fail "$fixes of ${#seen[@]} TPVs have the fixed position as a 2D fix"
echo "ok: gpsd reported the TPV of each of ${#seen[@]} seconds, ${seen[0]} to ${seen[-1]}, with the position"

scenario=unsynchronized-no-fix
: >"$work/gpspipe.log"
"$feeder" "$work/A" 5 zda+rmc untrusted 9600 GP 52.2053,0.1218 >"$work/untrusted.out" 2>&1 &
feeder_pid=$!
started+=("$feeder_pid message_feeder")
sleep 3.5
# The device's last report, asked for while the messages come.
exec 3<>"/dev/tcp/127.0.0.1/$gpsd_port"
printf '?WATCH={"enable":true};' >&3
sleep 0.3
printf '?POLL;\n' >&3
poll=$(timeout 2 grep -m1 '"class":"POLL"' <&3 || true)
exec 3<&-
wait "$feeder_pid" || fail "the feeder failed: $(cat "$work/untrusted.out")"
mapfile -t sent < <(sent_seconds "$work/untrusted.out")
[[ $poll == *'"tpv":[{"class":"TPV"'* ]] || fail "gpsd's poll has no TPV: $poll"
[[ $poll == *'"mode":1,'* ]] || fail "RMC status V was not reported as no fix: $poll"
[[ $poll != *'"lat":'* ]] || fail "a position was reported without a fix: $poll"
polled=$(date -u -d "$(sed -n 's/.*"tpv":\[{[^]]*"time":"\([^"]*\)".*/\1/p' <<<"$poll")" +%s)
[[ " ${sent[*]} " == *" $polled "* ]] || fail "the no-fix TPV names $polled, no message's second (${sent[*]})"
mapfile -t fixed < <(tpv_seconds "$work/gpspipe.log" 2; tpv_seconds "$work/gpspipe.log" 3)
((${#fixed[@]} == 0)) || fail "gpsd reported a fix for an unsynchronized clock: ${fixed[*]}"
echo "ok: RMC status V was gpsd's no fix (mode 1) at $polled, without a position"
stop_all

scenario=chrony
if ! command -v chronyd >/dev/null || ! command -v chronyc >/dev/null; then
    echo "chronyd is not installed: its part is left out (scripts/setup --test installs chrony)"
    exit 0
fi
if [[ $(id -u) -ne 0 ]]; then
    echo "not root: gpsd's shared memory unit 0 and chronyd's part are left out"
    exit 0
fi
# Unit 0's segment (key "NTP0"), when something else has it attached, belongs
# to a time service of this machine: nothing is written into it.
if ipcs -m | awk 'tolower($1) == "0x4e545030" && $6 > 0 { found = 1 } END { exit !found }'; then
    echo "a time service of this machine uses shared memory unit 0: chronyd's part is left out"
    exit 0
fi
# gpsd gives no time to NTP from a pseudo-terminal (its own test harness's
# kind of device): here it reads the messages through a loopback TCP socket.
relay_port=$(free_port) || fail "no free port"
start socat socat "pty,raw,echo=0,link=$work/C" "tcp-listen:$relay_port,bind=127.0.0.1,reuseaddr"
wait_until 5 test -e "$work/C" || fail "socat made no pseudo-terminal"
gpsd_port=$(free_port) || fail "no free port"
start gpsd gpsd -N -n -S "$gpsd_port" -F "$work/gpsd-tcp.sock" "tcp://127.0.0.1:$relay_port"
wait_until 10 listening "$gpsd_port" || fail "gpsd does not listen on $gpsd_port"
mkdir -m 700 "$work/chrony"
cat >"$work/chrony/chrony.conf" <<CONF
refclock SHM 0 refid NMEA poll 0 dpoll 0 delay 0.2
pidfile $work/chrony/chronyd.pid
bindcmdaddress $work/chrony/chronyd.sock
cmdport 0
port 0
CONF
"$feeder" "$work/C" 14 zda+rmc trusted 9600 GP 52.2053,0.1218 >"$work/chrony-feed.out" 2>&1 &
feeder_pid=$!
started+=("$feeder_pid message_feeder")
sleep 1
# -x: the system clock is never set nor slewed; -d: in the foreground; -u root: no user to switch to.
start chronyd chronyd -x -d -u root -f "$work/chrony/chrony.conf"
reached() {
    chronyc -h "$work/chrony/chronyd.sock" -n sources 2>/dev/null >"$work/sources.txt" &&
        awk '$2 == "NMEA" && $5 != "0" { found = 1 } END { exit !found }' "$work/sources.txt"
}
wait_until 12 reached || fail "chronyc sources names no NMEA source that was reached: $(cat "$work/sources.txt")"
grep -q 'Disabled control of system clock' "$work/chronyd.log" || fail "chronyd did not say it leaves the clock alone"
echo "ok: chronyd took the messages from gpsd: $(grep NMEA "$work/sources.txt")"
wait "$feeder_pid" || fail "the feeder failed: $(cat "$work/chrony-feed.out")"
