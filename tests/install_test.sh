#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that the program, its
# desktop entry and its icons land where a desktop's application menu finds them,
# and its service unit where systemd does.
set -euo pipefail
build_dir="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

failures=0
expect_file() {
  if [ ! -s "$prefix/$1" ]; then echo "missing after install: $1"; failures=$((failures + 1)); fi
}
expect_file bin/ostrelo
expect_file share/applications/ostrelo.desktop
for size in 16 32 48; do expect_file "share/icons/hicolor/${size}x${size}/apps/ostrelo.png"; done
expect_file share/icons/hicolor/scalable/apps/ostrelo.svg
expect_file share/metainfo/ostrelo.metainfo.xml
expect_file share/ostrelo/prometheus/ostrelo-alerts.yml
expect_file lib/systemd/system/ostrelo@.service
[ -x "$prefix/bin/ostrelo" ] || { echo "bin/ostrelo is not executable"; failures=$((failures + 1)); }

entry="$prefix/share/applications/ostrelo.desktop"
if [ -f "$entry" ]; then
  desktop-file-validate "$entry" || failures=$((failures + 1))
  grep -qx 'Exec=ostrelo' "$entry" || { echo "the entry does not start ostrelo"; failures=$((failures + 1)); }
  grep -qx 'Icon=ostrelo' "$entry" || { echo "the entry does not name the icon"; failures=$((failures + 1)); }
fi
for size in 16 32 48; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/ostrelo.png"
  [ -f "$icon" ] || continue
  actual=$(identify -format '%wx%h' "$icon")
  [ "$actual" = "${size}x${size}" ] || { echo "$icon is $actual"; failures=$((failures + 1)); }
done

[ "$failures" -eq 0 ] && echo "install layout: ok"
exit "$failures"
