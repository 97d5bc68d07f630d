#!/usr/bin/env bash
# The metrics file of a headless run on a pseudo-terminal, read by the real monitoring
# parts a lab runs: while the run pulses, every read of the file finds it whole and
# promtool accepts it; node_exporter's textfile collector serves it through a link, as
# the service sets it up, with no scrape error; a Prometheus server scraping that
# node_exporter answers a query for ostrel_pulses_total and loads the alerting rules.
# A pulled adapter shows as the port down, then up again once it is back. When the run
# stops, its last file says so and counts the pulses its own log holds.
# Servers listen on free loopback ports of their own and are stopped at the end.
# Usage: metrics_e2e.sh <ostrelo executable> <modem-line shim> <alerting rules>
set -euo pipefail

readonly usage="usage: $0 <ostrelo executable> <modem-line shim> <alerting rules>"
readonly program=${1:?$usage}
readonly shim=${2:?$usage}
readonly rules=${3:?$usage}
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrelo-metrics.XXXXXX")
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
trap 'stop_all; rm -rf "$work"' EXIT
trap 'echo "FAIL [$scenario]: interrupted" >&2; exit 1' INT TERM HUP

readonly metrics="$work/run/metrics.prom"
readonly textfiles="$work/textfile"
readonly logs="$work/state/ostrelo"
# Two rewrites at least (one every 10 s) while the file is read.
readonly reading_s=23
# A change shows in the next file, at most 10 s later.
readonly rewrite_limit_s=15
readonly unplugged="$work/unplugged"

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

answers() { curl -sf -o /dev/null "$1"; }

# value <file> <sample without its value>: the sample's value, or nothing.
value() { awk -v name="$2" 'index($0, name " ") == 1 { print $NF }' "$1"; }

# count_logged <kind> <ok|failed>: the lines of that kind in the pulse log, sent or failed.
count_logged() {
    cat "$logs"/pulses-*.csv 2>/dev/null | awk -F, -v kind="$1" -v result="$2" \
        '$2 == kind && ((result == "ok") == ($6 == "ok")) { n++ } END { print n + 0 }'
}

# count_places <kind>: the places of the grid the log's rows of that kind stand
# for, whatever their result: a missed row says how many in its places column.
count_places() {
    cat "$logs"/pulses-*.csv 2>/dev/null | awk -F, -v kind="$1" '$2 == kind { n += ($12 == "" ? 1 : $12) } END { print n + 0 }'
}

# whole <copy>: the file as written, from its first family to its last line.
whole() {
    [[ $(head -n1 "$1") == "# HELP ostrel_pulses_total "* ]] &&
        [[ $(tail -c1 "$1" | od -An -c | tr -d ' ') == '\n' ]] &&
        tail -n1 "$1" | grep -q '^ostrel_build_info{.*} 1$'
}

require_tools script awk curl promtool prometheus prometheus-node-exporter
[[ -x $program ]] || fail "no program at '$program'"
[[ -f $shim ]] || fail "no modem-line shim at '$shim'"
mkdir -p "$work/run" "$textfiles" "$work/reads"
start_pseudo_terminal "$work/pty"
pty=$(cat "$work/pty")

scenario=written-whole
# The service's layout: the program writes in a folder of its own, the collector's folder holds a link to it.
ln -s "$metrics" "$textfiles/ostrelo-test.prom"
env -i PATH="$PATH" HOME="$work" XDG_STATE_HOME="$work/state" LD_PRELOAD="$shim" OSTREL_TEST_UNPLUG_FLAG="$unplugged" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    "$program" --headless --no-settings --port "$pty" --pps --pretrig --log --metrics "$metrics" \
    >"$work/program.log" 2>&1 &
program_pid=$!
wait_until "$start_limit_s" test -s "$metrics" || fail "no metrics file at $metrics"

reads=0
versions=0
deadline=$((SECONDS + reading_s))
while ((SECONDS < deadline)); do
    copy="$work/reads/$reads"
    cp "$metrics" "$copy"
    whole "$copy" || fail "read $reads found the file cut: $(cat "$copy")"
    if ((reads == 0)) || ! cmp -s "$copy" "$work/reads/last"; then
        versions=$((versions + 1))
        promtool check metrics <"$copy" >"$work/promtool.log" 2>&1 ||
            fail "promtool refused version $versions: $(cat "$work/promtool.log")"
        mv "$copy" "$work/reads/last"
    else
        rm "$copy"
    fi
    reads=$((reads + 1))
    sleep 0.02
done
((versions >= 3)) || fail "$versions versions of the file in ${reading_s} s, not one every 10 s"
echo "$reads reads, $versions versions, every one whole and accepted by promtool"

scenario=node-exporter
exporter_port=$(free_port) || fail "no free loopback port"
prometheus-node-exporter --web.listen-address="127.0.0.1:$exporter_port" --collector.disable-defaults \
    --collector.textfile --collector.textfile.directory="$textfiles" >"$work/node-exporter.log" 2>&1 &
background_pids+=($!)
exporter="http://127.0.0.1:$exporter_port/metrics"
wait_until "$start_limit_s" answers "$exporter" || fail "node_exporter does not answer on $exporter"
curl -sf "$exporter" >"$work/scrape"
[[ $(value "$work/scrape" node_textfile_scrape_error) == 0 ]] ||
    fail "node_exporter could not read the file: $(grep textfile "$work/scrape")"
grep -q '^ostrel_pulses_total{kind="edge",port="'"$pty"'",result="sent"} ' "$work/scrape" ||
    fail "node_exporter does not serve ostrel_pulses_total: $(cat "$work/scrape")"

scenario=prometheus
server_port=$(free_port) || fail "no free loopback port"
cp "$rules" "$work/ostrelo-alerts.yml"
cat >"$work/prometheus.yml" <<CONFIG
global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files: [ostrelo-alerts.yml]
scrape_configs:
  - job_name: node
    static_configs:
      - targets: ['127.0.0.1:$exporter_port']
CONFIG
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
    --web.listen-address="127.0.0.1:$server_port" >"$work/prometheus.log" 2>&1 &
background_pids+=($!)
server="http://127.0.0.1:$server_port"
wait_until "$start_limit_s" answers "$server/-/ready" || fail "Prometheus is not ready on $server"
has_pulses() {
    curl -sf "$server/api/v1/query?query=ostrel_pulses_total%7Bresult%3D%22sent%22%2Ckind%3D%22edge%22%7D" \
        >"$work/query" && grep -q '"__name__":"ostrel_pulses_total"' "$work/query"
}
wait_until "$start_limit_s" has_pulses || fail "Prometheus has no ostrel_pulses_total: $(cat "$work/query")"
curl -sf "$server/api/v1/rules" >"$work/rules"
grep -q '"name":"ostrelo"' "$work/rules" || fail "the alerting rules were not loaded: $(cat "$work/rules")"
! grep -q '"health":"err"' "$work/rules" || fail "a rule failed to evaluate: $(cat "$work/rules")"

scenario=port-lost-and-back
port_is() { [[ $(value "$metrics" "ostrel_port_up{port=\"$pty\"}") == "$1" ]]; }
port_is 1 || fail "the port is not up in the file: $(cat "$metrics")"
touch "$unplugged"
wait_until "$rewrite_limit_s" port_is 0 || fail "the lost port is not down in the file"
rm "$unplugged"
wait_until "$rewrite_limit_s" port_is 1 || fail "the port back is not up in the file"

scenario=stopped
kill -TERM "$program_pid"
wait_until "$wait_limit_s" has_ended "$program_pid" || fail "the run did not end on SIGTERM"
wait "$program_pid" || fail "the run ended with status $?"
program_pid=
final="$work/final.prom"
cp "$metrics" "$final"
whole "$final" || fail "the last file is cut"
promtool check metrics <"$final" >"$work/promtool.log" 2>&1 || fail "promtool refused the last file"
[[ $(value "$final" "ostrel_running{port=\"$pty\"}") == 0 ]] || fail "the last file does not say the run stopped"
for row in "edge edge" "pretrigger pretrig"; do
    read -r kind logged <<<"$row"
    sent=$(value "$final" "ostrel_pulses_total{port=\"$pty\",kind=\"$kind\",result=\"sent\"}")
    failed=$(value "$final" "ostrel_pulses_total{port=\"$pty\",kind=\"$kind\",result=\"failed\"}")
    missed=$(value "$final" "ostrel_pulses_total{port=\"$pty\",kind=\"$kind\",result=\"missed\"}")
    early=$(value "$final" "ostrel_pulse_offset_seconds_count{port=\"$pty\",kind=\"$kind\",side=\"early\"}")
    late=$(value "$final" "ostrel_pulse_offset_seconds_count{port=\"$pty\",kind=\"$kind\",side=\"late\"}")
    histogram=$((early + late))
    ((sent > 10)) || fail "only $sent $kind pulses sent"
    ((sent == $(count_logged "$logged" ok))) || fail "$sent $kind pulses counted, $(count_logged "$logged" ok) logged"
    ((failed == $(count_logged "$logged" failed))) || fail "$failed failed $kind pulses counted, not as logged"
    # A missed row says why in its result: "missed", or the error that lost the port.
    ((missed == $(count_places "missed-$logged"))) || fail "$missed missed $kind pulses counted, not as logged"
    ((histogram == sent)) || fail "$histogram $kind offsets (early and late) for $sent pulses sent"
    failures=$((${failures:-0} + failed))
done
((failures > 0)) || fail "no failed pulse counted while the port was lost"
echo "PASS: the counts match the pulse log; node_exporter and Prometheus serve them"
