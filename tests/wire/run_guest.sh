#!/usr/bin/env bash
# The kernel's own serial driver under test: a virtual machine whose second UART (ttyS1)
# is a host pseudo-terminal with a loopback plug on it (DTR to DCD and DSR, RTS to CTS),
# booted with an initramfs that holds busybox, the program, the PPS tools, the PPS line
# discipline's module and the guest's tests (guest_init.sh). Under software emulation:
# its times mean nothing, what the driver does is real.
# Usage: run_guest.sh <ostrelo> <loopback plug .so> <wire_lines> [<echo_probe>]
# Exit status 0 when every test in the guest passed, 1 when one failed, 77 when this
# machine cannot run the guest (no emulator, kernel, module or tool).
set -euo pipefail

readonly usage="usage: $0 <ostrelo> <loopback plug .so> <wire_lines> [<echo_probe>]"
readonly program=${1:?$usage}
readonly plug=${2:?$usage}
readonly wire_lines=${3:?$usage}
readonly echo_probe=${4:-}
readonly here=$(cd "$(dirname "$0")" && pwd)

skip() {
    echo "SKIP: $* (scripts/setup --test installs the rig's packages)"
    exit 77
}

qemu=$(command -v qemu-system-x86_64 || true)
[[ -n $qemu ]] || skip "qemu-system-x86_64 is missing"
busybox=$(command -v busybox || true)
[[ -n $busybox ]] || skip "busybox is missing"
# The guest has no libraries of its own for it: busybox-static's, not a dynamic one.
! ldd "$busybox" >/dev/null 2>&1 || skip "$busybox is not linked statically (busybox-static)"
for tool in ppstest ppsctl stdbuf cpio python3; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
done
# The newest kernel whose modules are installed beside it.
kernel="" release=""
for candidate in $(ls -1 /boot/vmlinuz-* 2>/dev/null | sort -V -r); do
    version=${candidate#/boot/vmlinuz-}
    if [[ -r $candidate && -d /lib/modules/$version/kernel/drivers/pps ]]; then
        kernel=$candidate release=$version
        break
    fi
done
[[ -n $kernel ]] || skip "no readable kernel in /boot with its PPS modules in /lib/modules"
ldisc_module=$(find "/lib/modules/$release/kernel/drivers/pps" -name 'pps-ldisc.ko*' | head -n 1)
[[ -n $ldisc_module ]] || skip "the PPS line discipline's module (pps-ldisc) is not in /lib/modules/$release"
for file in "$program" "$plug" "$wire_lines" ${echo_probe:+"$echo_probe"}; do
    [[ -e $file ]] || { echo "FAIL: no file at '$file'"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrelo-wire.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root"/{bin,sbin,etc,proc,sys,dev,tmp,root,lib/modules,usr/bin,usr/lib}

# Busybox and its applets; the guest's tests as /init.
cp "$busybox" "$root/bin/busybox"
for applet in sh mount mkdir cat grep sed sleep kill ls echo printf insmod rmmod poweroff timeout wc head tail \
              seq test tr cut true false sync ps rm env find od mv awk su id chgrp chown chmod stat; do
    ln -sf busybox "$root/bin/$applet"
done
install -m 0755 "$here/guest_init.sh" "$root/init"

# A program with the shared libraries it names, each at the path the loader looks in.
copy_with_libraries() {
    local binary=$1 target=$2
    install -m 0755 "$binary" "$root$target"
    ldd "$binary" 2>/dev/null | grep -o '/[^ ]*' | while read -r library; do
        [[ -e $root$library ]] && continue
        mkdir -p "$root$(dirname "$library")"
        cp -L "$library" "$root$library"
    done
}
copy_with_libraries "$program" /usr/bin/ostrelo
copy_with_libraries "$(command -v ppstest)" /usr/bin/ppstest
copy_with_libraries "$(command -v ppsctl)" /usr/bin/ppsctl
[[ -z $echo_probe ]] || copy_with_libraries "$echo_probe" /usr/bin/echo_probe
# ppstest's lines as they come, not in a buffer that its end throws away.
copy_with_libraries "$(command -v stdbuf)" /usr/bin/stdbuf
for library in /usr/libexec/coreutils/libstdbuf.so /usr/lib/coreutils/libstdbuf.so; do
    [[ -e $library ]] && { mkdir -p "$root$(dirname "$library")"; cp "$library" "$root$library"; }
done
install -m 0755 "$wire_lines" "$root/usr/bin/wire_lines"

# The line discipline's module, uncompressed: busybox's insmod takes a plain .ko.
case $ldisc_module in
    *.ko.xz) xz -dc "$ldisc_module" >"$root/lib/modules/pps-ldisc.ko" ;;
    *.ko.zst) zstd -dcq "$ldisc_module" >"$root/lib/modules/pps-ldisc.ko" ;;
    *.ko.gz) gzip -dc "$ldisc_module" >"$root/lib/modules/pps-ldisc.ko" ;;
    *) cp "$ldisc_module" "$root/lib/modules/pps-ldisc.ko" ;;
esac
dependencies=$(modinfo -F depends "$ldisc_module" 2>/dev/null || true)
[[ -z $dependencies ]] || skip "pps-ldisc needs modules the rig does not load: $dependencies"

# The users and groups the setup check reads, and a user of the port's group that
# is not root, for what such a user may not open.
printf 'root:x:0:0:root:/root:/bin/sh\ntester:x:1000:1000:tester:/tmp/tester:/bin/sh\n' >"$root/etc/passwd"
printf 'root:x:0:\ndialout:x:20:tester\ntester:x:1000:\n' >"$root/etc/group"

(cd "$root" && find . | cpio -o -H newc --quiet) >"$work/initrd.cpio"

echo "guest: $kernel, ttyS1 on a host pseudo-terminal with the loopback plug"
python3 "$here/boot_guest.py" --qemu "$qemu" --kernel "$kernel" --initrd "$work/initrd.cpio" \
    --plug "$(realpath "$plug")" --work "$work"
