#!/usr/bin/env bash
# Installs the build into a scratch prefix and has systemd check the service unit
# there, for a port by its kernel name and one by an escaped /dev/serial/by-id path:
# every key known, every value valid, the program it starts present. Any remark
# systemd-analyze makes fails the test. The metrics drop-in is checked the same
# way, applied to the unit. Nothing is started.
# Usage: systemd_unit_test.sh <build folder>; exits 77 (skipped) where
# systemd-analyze is missing or cannot run.
set -euo pipefail
readonly build_dir=${1:?usage: $0 <build folder>}
readonly skipped=77
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

if ! command -v systemd-analyze >/dev/null; then
  echo "SKIP: systemd-analyze is not installed (Debian package systemd)"
  exit "$skipped"
fi
# A unit that cannot be wrong tells whether systemd-analyze works here at all.
probe="$prefix/ostrel-probe.service"
printf '[Service]\nExecStart=/bin/true\n' >"$probe"
if ! remarks=$(systemd-analyze verify "$probe" 2>&1) || [ -n "$remarks" ]; then
  echo "SKIP: systemd-analyze cannot verify units here: $remarks"
  exit "$skipped"
fi

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
units="$prefix/lib/systemd/system"
[ -s "$units/ostrelo@.service" ] || { echo "no unit installed at $units/ostrelo@.service"; exit 1; }

failures=0
grep -qx "ExecStart=$prefix/bin/ostrelo --headless --no-settings --port %I --pps" "$units/ostrelo@.service" ||
  { echo "ExecStart does not start the installed program: $(grep '^ExecStart=' "$units/ostrelo@.service")"; failures=$((failures + 1)); }
for instance in ttyUSB0 "$(systemd-escape /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0)"; do
  remarks=$(systemd-analyze verify "$units/ostrelo@$instance.service" 2>&1) || true
  if [ -n "$remarks" ]; then
    echo "ostrelo@$instance.service: $remarks"
    failures=$((failures + 1))
  fi
done

# The metrics drop-in, installed as its header says, on the same unit.
dropin="$prefix/share/ostrelo/systemd/metrics.conf"
[ -s "$dropin" ] || { echo "no metrics drop-in installed at $dropin"; exit 1; }
mkdir -p "$units/ostrelo@.service.d"
cp "$dropin" "$units/ostrelo@.service.d/metrics.conf"
grep -qx "ExecStart=$prefix/bin/ostrelo --headless --no-settings --port %I --pps --metrics %t/ostrelo/%i/metrics.prom" \
  "$dropin" || { echo "the drop-in's ExecStart does not write the metrics file"; failures=$((failures + 1)); }
remarks=$(systemd-analyze verify "$units/ostrelo@ttyUSB0.service" 2>&1) || true
if [ -n "$remarks" ]; then
  echo "ostrelo@ttyUSB0.service with the metrics drop-in: $remarks"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "systemd unit: ok"
exit "$failures"
