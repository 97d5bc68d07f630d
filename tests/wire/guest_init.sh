#!/bin/sh
# The wire rig's guest: /init of its initramfs. Runs each test on ttyS1, whose plug
# the host rewires on "WIRE-PLUG WORD", and says each result on the console as
# "WIRE-RESULT PASS|FAIL name: detail", then "WIRE-DONE", and powers off.
export PATH=/bin:/usr/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /tmp/state /tmp/config /tmp/run /root
chmod 0700 /tmp/run
export HOME=/root XDG_STATE_HOME=/tmp/state XDG_CONFIG_HOME=/tmp/config XDG_RUNTIME_DIR=/tmp/run
export QT_QPA_PLATFORM=offscreen

readonly port=/dev/ttyS1
detail=""

result() {  # name, then the test's command
    name=$1
    shift
    detail=""
    if "$@"; then
        echo "WIRE-RESULT PASS $name${detail:+: $detail}"
    else
        echo "WIRE-RESULT FAIL $name: ${detail:-failed}"
    fi
}

show() {  # a file's lines on the console, for a failure's reader
    sed "s/^/  [$1] /" "$2"
}

# The port's lines as its driver holds them (outputs) and reads them (inputs), words
# among RTS CTS DTR DSR CD RI; read without opening the port, which would raise DTR.
port_lines() {
    grep '^1:' /proc/tty/driver/serial | sed 's/.* rx:[0-9]*//' | tr '|' ' '
}

has_line() { case " $(port_lines) " in *" $1 "*) return 0 ;; esac; return 1; }

plug() {
    wire_lines plug "$1" "$port" || { detail="the plug did not become '$1'"; return 1; }
}

# The last sequence numbers ppstest printed: "ASSERT CLEAR".
ppstest_sequences() {
    grep 'sequence:' "$1" | tail -n 1 | sed -n 's/.*assert .*sequence: \([0-9]*\) - clear .*sequence: \([0-9]*\).*/\1 \2/p'
}

insmod /lib/modules/pps-ldisc.ko || echo "WIRE-RESULT FAIL pps-ldisc: insmod refused the module"
echo "ttyS1: $(grep '^1:' /proc/tty/driver/serial)"

start_ostrelo() {  # OUTPUT, then options; sets ostrelo_pid once its start line is out
    output=$1
    shift
    ostrelo --headless --no-settings --port ttyS1 --pps "$@" >"$output" 2>&1 &
    ostrelo_pid=$!
    for _ in $(seq 100); do
        grep -q ' started: ' "$output" && return 0
        sleep 0.1
    done
    detail="no start line: $(cat "$output")"
    return 1
}

# Each change of DTR that the program makes comes back through the plug on DCD, where
# the kernel's PPS line discipline times it: ppstest sees one clear and one assert for
# each of the program's pulses (low for 20 ms, then back to the asserted rest). The
# emulator reads the plug one character's time after a change of the lines, so a
# pulse of an instant is over before it looks: here each pulse has a width.
test_ppstest_sees_each_pulse() {
    plug loop || return 1
    wire_lines ldisc "$port" >/tmp/holder.out 2>&1 &
    holder=$!
    for _ in $(seq 50); do [ -e /dev/pps0 ] && break; sleep 0.1; done
    [ "$(cat /sys/class/pps/pps0/path 2>/dev/null)" = "$port" ] || {
        detail="no /dev/pps0 for $port: $(cat /tmp/holder.out)"
        kill $holder
        return 1
    }
    stdbuf -oL ppstest /dev/pps0 >/tmp/ppstest.out 2>&1 &
    watcher=$!
    for _ in $(seq 100); do grep -q 'start fetching' /tmp/ppstest.out && break; sleep 0.1; done
    ostrelo --headless --no-settings --port ttyS1 --pps --width 20 --count 3 >/tmp/run.out 2>&1
    status=$?
    sleep 1
    kill $watcher $holder
    wait $watcher $holder 2>/dev/null
    sequences=$(ppstest_sequences /tmp/ppstest.out)
    detail="ostrelo ended with $status; ppstest's last assert and clear sequences: ${sequences:-none}"
    [ $status -eq 0 ] && [ "$sequences" = "3 3" ] || { show ppstest /tmp/ppstest.out; return 1; }
}

# A run with a count on the real driver: its pulses, its stop line, and DTR at its rest
# level (asserted) while it runs; after its end the port is closed and the driver has
# dropped DTR and RTS (HUPCL).
test_counted_run() {
    plug dsr || return 1
    start_ostrelo /tmp/count.out --count 4 || return 1
    during=$(port_lines)
    wait $ostrelo_pid
    status=$?
    after=$(port_lines)
    detail="status $status; lines during '$during', after '$after'"
    [ $status -eq 0 ] || { show run /tmp/count.out; return 1; }
    grep -q 'stopped (count reached): Pulses: 4 sent' /tmp/count.out || { show run /tmp/count.out; detail="$detail; no stop line for 4 pulses"; return 1; }
    case " $during " in *" DTR "*) ;; *) detail="$detail; DTR not at its asserted rest during the run"; return 1 ;; esac
    case " $after " in *" DTR "* | *" RTS "*) detail="$detail; a line left up after the run"; return 1 ;; esac
}

# The rest deasserted: DTR low between pulses while the run holds the port.
test_rest_deasserted() {
    plug dsr || return 1
    start_ostrelo /tmp/rest.out --rest deasserted || return 1
    sleep 1.5
    during=$(port_lines)
    kill -TERM $ostrelo_pid
    wait $ostrelo_pid
    status=$?
    detail="status $status; lines during '$during'"
    [ $status -eq 0 ] || return 1
    case " $during " in *" DTR "*) detail="$detail; DTR up at a deasserted rest"; return 1 ;; esac
}

# The port is the program's alone: a second run on it is refused, and says why.
test_second_run_refused() {
    plug dsr || return 1
    start_ostrelo /tmp/first.out || return 1
    ostrelo --headless --no-settings --port ttyS1 --pps --count 1 >/tmp/second.out 2>&1
    status=$?
    kill -TERM $ostrelo_pid
    wait $ostrelo_pid
    detail="second run's status $status: $(cat /tmp/second.out)"
    [ $status -eq 3 ] && grep -q '/dev/ttyS1: in use by another program' /tmp/second.out
}

# SIGTERM ends the run with status 0 and a stop line, and the port is closed: the
# driver has dropped DTR and RTS, and the port opens again for the next run.
test_sigterm() {
    plug dsr || return 1
    start_ostrelo /tmp/term.out || return 1
    sleep 2
    kill -TERM $ostrelo_pid
    wait $ostrelo_pid
    status=$?
    after=$(port_lines)
    detail="status $status; lines after '$after'"
    [ $status -eq 0 ] || { show run /tmp/term.out; return 1; }
    grep -q ' stopped' /tmp/term.out || { detail="$detail; no stop line"; show run /tmp/term.out; return 1; }
    case " $after " in *" DTR "* | *" RTS "*) detail="$detail; a line left up after SIGTERM"; return 1 ;; esac
    ostrelo --headless --no-settings --port ttyS1 --pps --count 1 >/tmp/again.out 2>&1 ||
        { detail="$detail; the next run could not have the port: $(cat /tmp/again.out)"; return 1; }
}

# The setup check knows the driver for what it is.
test_setup_check() {
    plug dsr || return 1
    ostrelo --check --port ttyS1 >/tmp/check.out 2>&1
    detail=$(grep 'adapter' /tmp/check.out)
    grep -q 'adapter .*serial: a UART on the board' /tmp/check.out || { show check /tmp/check.out; return 1; }
}

# The echo readers: pulses of DTR read back by the method named, paired with their
# edges by the kernel's counts. WIRING METHOD INPUT all|none [METHOD SAID]
probe() {
    plug "$1" || return 1
    echo_probe "$port" "$2" "$3" 3 "$4" >/tmp/probe.out 2>&1
    status=$?
    detail=$(grep -v '^  ' /tmp/probe.out | tr '\n' ' ')
    show probe /tmp/probe.out
    [ $status -eq 0 ] || return 1
    [ -z "$5" ] || grep -q "echo_probe: $5 on $3" /tmp/probe.out || { detail="$detail; not by $5"; return 1; }
}
# ppstest, reading the same /dev/pps0 beside the probe, sees the events it paired.
test_echo_dcd_by_line_discipline() {
    (
        while [ ! -e /dev/pps0 ]; do sleep 0.05; done
        exec stdbuf -oL ppstest /dev/pps0
    ) >/tmp/ppstest-probe.out 2>&1 &
    watcher=$!
    probe loop pps dcd all
    status=$?
    kill $watcher 2>/dev/null
    wait $watcher 2>/dev/null
    sequences=$(ppstest_sequences /tmp/ppstest-probe.out)
    detail="$detail; ppstest's last assert and clear sequences: ${sequences:-none}"
    [ $status -eq 0 ] && [ "$sequences" = "3 3" ] || { show ppstest /tmp/ppstest-probe.out; return 1; }
}
test_echo_dsr_by_modem_wait() { probe loop wait dsr all; }
test_echo_dcd_by_modem_wait() { probe loop wait dcd all; }
test_echo_cts_stays_silent() {  # RTS does not move: its input has no echo of DTR
    probe loop wait cts none
}
test_pulled_plug_by_line_discipline() { probe pulled pps dcd none; }
test_pulled_plug_by_modem_wait() { probe pulled wait dsr none; }
test_dcd_chooses_line_discipline() { probe loop auto dcd all "the PPS line discipline"; }
test_dsr_chooses_modem_wait() { probe loop auto dsr all "TIOCMIWAIT"; }
# Without the line discipline's module, DCD is timed at the wake-up, and it says so.
test_dcd_falls_back_without_module() {
    rmmod pps_ldisc || { detail="rmmod refused pps_ldisc"; return 1; }
    probe loop auto dcd all "TIOCMIWAIT"
    status=$?
    insmod /lib/modules/pps-ldisc.ko
    [ $status -eq 0 ] || return 1
    grep -q 'the PPS line discipline cannot be attached.*DCD is timed at the wake-up instead' /tmp/probe.out ||
        { detail="$detail; no reason for the coarser method"; return 1; }
}

# The command given, run as the user "tester": not root, in the port's group.
as_tester() {
    mkdir -p /tmp/tester/state /tmp/tester/config /tmp/tester/run
    chown -R tester:tester /tmp/tester
    chmod 0700 /tmp/tester/run
    # After "--" the command's own options are not taken for su's.
    su -s /bin/sh -c 'exec env XDG_STATE_HOME=/tmp/tester/state XDG_CONFIG_HOME=/tmp/tester/config \
        XDG_RUNTIME_DIR=/tmp/tester/run "$0" "$@"' -- tester "$@"
}

# A user who may use the port (its group) but not the PPS device that the line
# discipline makes (root's, 0600): DCD is timed at the wake-up instead, every pulse
# still comes back, the check says why, and the run says by which method, coarser.
test_dcd_falls_back_for_a_user() {
    plug loop || return 1
    mode=$(stat -c '%a %g' "$port")
    chgrp dialout "$port" && chmod 0660 "$port" || { detail="the port cannot be given to its group"; return 1; }
    user=$(as_tester id -u)
    as_tester ostrelo --check --port ttyS1 --loopback dcd >/tmp/user-check.out 2>&1
    as_tester ostrelo --headless --no-settings --port ttyS1 --pps --width 20 --count 3 --echo-window 100 \
        --loopback dcd >/tmp/user-run.out 2>&1
    status=$?
    chmod "${mode% *}" "$port"
    chgrp "${mode#* }" "$port"
    detail="uid $user; $(grep 'loopback' /tmp/user-check.out); run's status $status: $(grep stopped /tmp/user-run.out)"
    [ "$user" = 1000 ] || return 1
    grep -q 'loopback echo on DCD by the modem-line wait at the wake-up, coarser (/dev/pps0 cannot be opened: Permission denied (mode 0600, owner root); DCD is timed at the wake-up instead, more coarsely)' \
        /tmp/user-check.out || { show check /tmp/user-check.out; return 1; }
    [ $status -eq 0 ] || { show run /tmp/user-run.out; return 1; }
    grep -q 'stopped (count reached): .*on the wire .*echo on DCD by the modem-line wait at the wake-up, coarser; 3 of 3 pulses seen on the wire' \
        /tmp/user-run.out || { detail="$detail; the stop line does not say the method"; show run /tmp/user-run.out; return 1; }
    grep -q 'loopback: /dev/pps0 cannot be opened: Permission denied (mode 0600, owner root); DCD is timed at the wake-up instead, more coarsely$' \
        /tmp/user-run.out || { detail="$detail; the run does not say why"; show run /tmp/user-run.out; return 1; }
}

# The port is opened with CLOCAL: with DTR looped to DCD and no loopback set, a
# falling DCD hangs nothing up, and every pulse is sent.
test_looped_run_without_loopback() {
    plug loop || return 1
    # As a fresh port starts: the readers before gave it back with CLOCAL set.
    wire_lines clocal off "$port" || { detail="CLOCAL cannot be cleared"; return 1; }
    ostrelo --headless --no-settings --port ttyS1 --pps --width 20 --count 3 >/tmp/looped.out 2>&1
    status=$?
    detail="status $status: $(grep stopped /tmp/looped.out)"
    [ $status -eq 0 ] && grep -q 'stopped (count reached): Pulses: 3 sent' /tmp/looped.out ||
        { show run /tmp/looped.out; return 1; }
}

# The log's rows of edges, as "result,echo_ns" each.
echo_rows() {
    awk -F, 'FNR == 1 { for (i = 1; i <= NF; i++) if ($i == "echo_ns") echo = i; next }
             $2 == "edge" { print $6 "," $echo }' /tmp/state/ostrelo/pulses-*.csv
}

# RUN-NAME then options: a counted run with the log on, its log alone in the folder.
logged_run() {
    run_name=$1
    shift
    rm -rf /tmp/state/ostrelo
    ostrelo --headless --no-settings --port ttyS1 --pps --width 20 --count "${count:-3}" --log --echo-window 100 "$@" \
        >"/tmp/$run_name.out" 2>&1
    status=$?
    rows=$(echo_rows | tr '\n' ' ')
    detail="status $status; rows '$rows'; $(grep stopped "/tmp/$run_name.out")"
    [ $status -eq 0 ] || { show run "/tmp/$run_name.out"; return 1; }
}

# The log's echo_width_ns of each edge, found by the header's name.
echo_widths() {
    awk -F, 'FNR == 1 { for (i = 1; i <= NF; i++) if ($i == "echo_width_ns") w = i; next }
             $2 == "edge" { print $w }' /tmp/state/ostrelo/pulses-*.csv
}

# Every pulse has its echo on DCD by the kernel's line discipline, and ppstest,
# reading the same /dev/pps0, sees the events that the log paired.
test_loopback_dcd_run() {
    plug loop || return 1
    (
        while [ ! -e /dev/pps0 ]; do sleep 0.02; done
        exec stdbuf -oL ppstest /dev/pps0
    ) >/tmp/ppstest-run.out 2>&1 &
    watcher=$!
    logged_run loopdcd --loopback dcd
    status=$?
    kill $watcher 2>/dev/null
    wait $watcher 2>/dev/null
    [ $status -eq 0 ] || return 1
    [ "$(echo_rows | grep -c '^ok,-\?[0-9]')" -eq 3 ] || { detail="$detail; not an echo on every pulse"; return 1; }
    # The width on the wire, from the leading edge's echo to the trailing one's: both
    # came back, in order, within the pulse's second. Its size means nothing here: a
    # loaded machine delays the emulator's reading of the plug by milliseconds.
    widths=$(echo_widths | awk '$1 > 0 && $1 < 500000000' | wc -l)
    [ "$widths" -eq 3 ] || { detail="$detail; widths on the wire: $(echo_widths | tr '\n' ' ')"; return 1; }
    grep -q 'on the wire .*echo on DCD by the kernel; 3 of 3 pulses seen on the wire' /tmp/loopdcd.out ||
        { detail="$detail; the stop line does not say the echo"; return 1; }
    sequences=$(ppstest_sequences /tmp/ppstest-run.out)
    detail="$detail; ppstest's last assert and clear sequences: ${sequences:-none}"
    [ "$sequences" = "3 3" ] || { show ppstest /tmp/ppstest-run.out; return 1; }
}

# DSR is read by the modem-line wait, and the run says that it is coarser.
test_loopback_dsr_run() {
    plug loop || return 1
    logged_run loopdsr --loopback dsr || return 1
    [ "$(echo_rows | grep -c '^ok,-\?[0-9]')" -eq 3 ] || { detail="$detail; not an echo on every pulse"; return 1; }
    grep -q 'echo on DSR by the modem-line wait at the wake-up, coarser' /tmp/loopdsr.out ||
        { detail="$detail; the method is not said"; return 1; }
}

# A pulled plug: every pulse is no-echo in the log, the light turns red after three
# in a row (the guest's clock is not synchronized: amber already), and the metrics
# count them.
test_loopback_pulled_plug() {
    plug pulled || return 1
    count=5 logged_run pulled --loopback dcd --metrics /tmp/pulled.prom || return 1
    [ "$(echo_rows | grep -c '^no-echo,$')" -eq 5 ] || { detail="$detail; not no-echo on every pulse"; return 1; }
    grep -q 'state Not on the wire: no echo from the last 3 pulses' /tmp/pulled.out ||
        { detail="$detail; the light did not turn red"; show run /tmp/pulled.out; return 1; }
    grep -q 'ostrel_pulses_total{port="ttyS1",kind="edge",result="no-echo"} 5' /tmp/pulled.prom ||
        { detail="$detail; metrics: $(grep no-echo /tmp/pulled.prom)"; return 1; }
    grep -q 'state Not on the wire' /tmp/pulled.out || { detail="$detail; the light did not turn red"; show run /tmp/pulled.out; return 1; }
}

# The setup check's loopback: pulses of DTR read back on DCD by the kernel's line
# discipline with the plug in; with it pulled, no echo and the jumper to wire.
test_loopback_check_looped() {
    plug loop || return 1
    ostrelo --check --port ttyS1 --loopback dcd >/tmp/lbcheck.out 2>&1
    detail=$(grep 'loopback' /tmp/lbcheck.out)
    grep -q '^ok   loopback echo on DCD by the kernel: 3 of 3 pulses of DTR (20 ms) came back, ' /tmp/lbcheck.out ||
        { show check /tmp/lbcheck.out; return 1; }
    # The check leaves the port as a run leaves it, and the next run has it.
    ostrelo --headless --no-settings --port ttyS1 --pps --count 1 >/tmp/lbcheck-next.out 2>&1 ||
        { detail="$detail; the next run could not have the port: $(cat /tmp/lbcheck-next.out)"; return 1; }
}
test_loopback_check_pulled() {
    plug pulled || return 1
    ostrelo --check --port ttyS1 --loopback dcd >/tmp/lbcheck-pulled.out 2>&1
    detail=$(grep -A1 'loopback' /tmp/lbcheck-pulled.out | tr '\n' ' ')
    grep -q '^warn loopback no echo on DCD by the kernel from 3 pulses of DTR (20 ms): the input did not change' \
        /tmp/lbcheck-pulled.out || { show check /tmp/lbcheck-pulled.out; return 1; }
    grep -q 'fix: wire DTR (pin 4) to DCD (pin 1)' /tmp/lbcheck-pulled.out || { detail="$detail; no jumper said"; return 1; }
    ! grep -q 'came back' /tmp/lbcheck-pulled.out || { detail="$detail; an echo said that did not come"; return 1; }
}

# The kernel's PM QoS request, as /dev/cpu_dma_latency reads: its current limit in µs.
dma_latency() { od -An -tu4 /dev/cpu_dma_latency 2>/dev/null | tr -d ' '; }

# The echoes of the log's edges, in ns, on one line.
echo_values() { echo_rows | cut -d, -f2 | tr '\n' ' '; }

# A run with a loopback holds the cores' latency limit at 0 while it runs, and lets it
# go at its end. The echoes with and without the hold (the device moved away, so that
# the run cannot hold it) are given as measured: under emulation they mean little.
test_latency_hold() {
    [ -c /dev/cpu_dma_latency ] || { detail="the guest has no /dev/cpu_dma_latency"; return 1; }
    plug loop || return 1
    before=$(dma_latency)
    rm -rf /tmp/state/ostrelo
    ostrelo --headless --no-settings --port ttyS1 --pps --width 20 --log --echo-window 100 --loopback dcd \
        >/tmp/hold.out 2>&1 &
    holder=$!
    sleep 2.5
    during=$(dma_latency)
    kill -TERM $holder
    wait $holder
    after=$(dma_latency)
    detail="limit before '$before' µs, during '$during', after '$after'"
    [ "$during" = 0 ] && [ "$after" = "$before" ] && [ "$before" != 0 ] || { show run /tmp/hold.out; return 1; }
    count=10 logged_run held --loopback dcd || return 1
    held=$(echo_values)
    mv /dev/cpu_dma_latency /dev/cpu_dma_latency.away
    count=10 logged_run unheld --loopback dcd
    status=$?
    mv /dev/cpu_dma_latency.away /dev/cpu_dma_latency
    [ $status -eq 0 ] || return 1
    detail="limit before '$before' µs, during '$during', after '$after'; echo_ns held: $held; not held: $(echo_values)"
}

result ppstest_sees_each_pulse test_ppstest_sees_each_pulse
result counted_run test_counted_run
result rest_deasserted test_rest_deasserted
result second_run_refused test_second_run_refused
result sigterm test_sigterm
result setup_check test_setup_check
result echo_dcd_by_line_discipline test_echo_dcd_by_line_discipline
result echo_dsr_by_modem_wait test_echo_dsr_by_modem_wait
result echo_dcd_by_modem_wait test_echo_dcd_by_modem_wait
result echo_cts_stays_silent test_echo_cts_stays_silent
result pulled_plug_by_line_discipline test_pulled_plug_by_line_discipline
result pulled_plug_by_modem_wait test_pulled_plug_by_modem_wait
result dcd_chooses_line_discipline test_dcd_chooses_line_discipline
result dsr_chooses_modem_wait test_dsr_chooses_modem_wait
result dcd_falls_back_without_module test_dcd_falls_back_without_module
result dcd_falls_back_for_a_user test_dcd_falls_back_for_a_user
result looped_run_without_loopback test_looped_run_without_loopback
result loopback_dcd_run test_loopback_dcd_run
result loopback_dsr_run test_loopback_dsr_run
result loopback_pulled_plug test_loopback_pulled_plug
result loopback_check_looped test_loopback_check_looped
result loopback_check_pulled test_loopback_check_pulled
result latency_hold test_latency_hold

echo "WIRE-DONE"
sync
poweroff -f
