#!/usr/bin/env bash
# Makes the .deb of this build with CPack, unpacks it into a scratch root and checks
# what it holds: the program, its desktop entry, icons, AppStream metainfo, service
# unit, manual page and documents under /usr, its control fields and the dependencies
# dpkg-shlibdeps found, and how much of the system the service unit leaves open;
# then lintian judges it.
# Usage: package_test.sh <build folder> <project version>
set -euo pipefail
readonly build_dir=${1:?usage: $0 <build folder> <project version>}
readonly version=${2:?usage: $0 <build folder> <project version>}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if ! cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  exit 1
fi
debs=("$scratch"/out/ostrelo_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one ostrelo_*.deb, found: ${debs[*]}"; exit 1; }
deb=${debs[0]}
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

failures=0
fail() { echo "$*"; failures=$((failures + 1)); }

for file in usr/bin/ostrelo usr/share/applications/ostrelo.desktop usr/share/metainfo/ostrelo.metainfo.xml \
            usr/share/icons/hicolor/{16x16,32x32,48x48}/apps/ostrelo.png usr/share/icons/hicolor/scalable/apps/ostrelo.svg \
            usr/lib/systemd/system/ostrelo@.service usr/share/man/man1/ostrelo.1.gz \
            usr/share/doc/ostrelo/{copyright,changelog.gz,user-guide.md} \
            usr/share/ostrelo/prometheus/ostrelo-alerts.yml usr/share/ostrelo/systemd/metrics.conf; do
  [ -s "$root/$file" ] || fail "missing from the package: /$file"
done
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "installs outside /usr: $outside"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ostrelo ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
depends=$(field Depends)
for package in libc6 libasound2 libqt6core6 libqt6widgets6 libqt6serialport6 libqt6svg6 libsystemd0 qt6-qpa-plugins; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done

appstreamcli validate --no-net "$root/usr/share/metainfo/ostrelo.metainfo.xml" >/dev/null ||
  fail "the metainfo file does not validate: $(appstreamcli validate --no-net "$root/usr/share/metainfo/ostrelo.metainfo.xml")"
desktop-file-validate "$root/usr/share/applications/ostrelo.desktop" || fail "the desktop entry does not validate"
# The unit starts the program where the package puts it, whatever the build's own prefix.
grep -qx 'ExecStart=/usr/bin/ostrelo --headless --no-settings --port %I --pps' "$root/usr/lib/systemd/system/ostrelo@.service" ||
  fail "the unit does not start /usr/bin/ostrelo: $(grep '^ExecStart=' "$root/usr/lib/systemd/system/ostrelo@.service")"
# The service asks for nothing it does not use: systemd rates its exposure 2.0 at most
# (out of 10), below the 2.3 of Debian's own time service.
unit="$root/usr/lib/systemd/system/ostrelo@.service"
if ! rating=$(systemd-analyze security --offline=true --threshold=20 --no-pager "$unit" 2>&1); then
  fail "the unit's exposure is above 2.0: $(grep -E '✗|Overall' <<<"$rating")"
fi
# The packaged (stripped) program runs, and knows its name and version.
answer=$("$root/usr/bin/ostrelo" --version 2>&1) || true
[ "$answer" = "ostrelo $version" ] || fail "the packaged ostrelo --version says '$answer'"

# The manual page renders without a complaint from groff, and says what the program is.
page=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/ostrelo.1.gz" 2>"$scratch/man.err") || fail "man -l failed"
[ ! -s "$scratch/man.err" ] || fail "man -l complains: $(cat "$scratch/man.err")"
for heading in NAME SYNOPSIS OPTIONS 'HEADLESS MODE' FILES SIGNALS 'EXIT STATUS'; do
  grep -qx "$heading" <<<"$page" || fail "the manual page has no $heading section"
done
# The guide F1 opens holds the users' sections of the README and not the developers'.
grep -q '^## Headless' "$root/usr/share/doc/ostrelo/user-guide.md" || fail "the user's guide lacks the Headless section"
! grep -q '^## Accuracy' "$root/usr/share/doc/ostrelo/user-guide.md" || fail "the user's guide holds the developers' sections"
# Debian's own checker: no error and no warning (root is told it need not run it as root).
if ! lintian --tag-display-limit 0 --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1; then
  fail "lintian: $(grep -v 'running with root privileges' "$scratch/lintian.log")"
fi

[ "$failures" -eq 0 ] && echo "package layout: ok ($(basename "$deb"))"
exit "$failures"
