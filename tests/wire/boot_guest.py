#!/usr/bin/env python3
"""Boots the wire rig's virtual machine and reads its results from the console.

The guest's second UART is a host pseudo-terminal opened here, whose modem lines the
loopback plug (preloaded into the emulator) answers. A console line "WIRE-PLUG WORD"
rewires the plug; "WIRE-RESULT PASS|FAIL name: detail" is one result of the guest's
tests; "WIRE-DONE" ends them. Every console line is also written to the log file.

Exit status: 0 when every result passed, 1 when one failed or the guest did not finish.
"""
import argparse
import ctypes
import os
import re
import signal
import subprocess
import sys
import threading
import time


def drain(master_fd):
    """Reads and drops what the guest writes to its second UART, so that it never blocks."""
    while True:
        try:
            if not os.read(master_fd, 4096):
                return
        except OSError:
            return


def end_with_parent():
    """In the emulator's child: ended by the kernel when this driver ends, however it ends."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qemu", required=True)
    parser.add_argument("--kernel", required=True)
    parser.add_argument("--initrd", required=True)
    parser.add_argument("--plug", required=True, help="the loopback plug, a shared library")
    parser.add_argument("--work", required=True, help="a folder for the plug's files and the log")
    parser.add_argument("--timeout", type=float, default=240.0)
    args = parser.parse_args()

    master_fd, slave_fd = os.openpty()
    pty = os.ttyname(slave_fd)
    wiring = os.path.join(args.work, "plug-wiring")
    with open(wiring, "w") as out:
        out.write("loop\n")
    record = os.path.join(args.work, "plug-outputs")
    env = dict(os.environ,
               LD_PRELOAD=args.plug,
               OSTREL_WIRE_PLUG_PTY=pty,
               OSTREL_WIRE_PLUG_WIRING=wiring,
               OSTREL_WIRE_PLUG_RECORD=record)
    command = [args.qemu, "-accel", "tcg", "-m", "768", "-smp", "1", "-no-reboot",
               "-display", "none", "-monitor", "none", "-nodefaults",
               "-kernel", args.kernel, "-initrd", args.initrd,
               "-append", "console=ttyS0 panic=-1 quiet loglevel=3",
               "-serial", "stdio",
               "-chardev", f"serial,id=s1,path={pty}", "-serial", "chardev:s1"]
    guest = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, preexec_fn=end_with_parent)
    threading.Thread(target=drain, args=(master_fd,), daemon=True).start()
    # The emulator opened the terminal's slave itself; ours would keep it open after it ends.
    os.close(slave_fd)

    deadline = time.monotonic() + args.timeout
    timer = threading.Timer(args.timeout, guest.kill)
    timer.start()
    results = []
    done = False
    log_path = os.path.join(args.work, "console.log")
    with open(log_path, "w") as log:
        for raw in guest.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            log.write(line + "\n")
            log.flush()
            plug = re.match(r"^WIRE-PLUG (\w+)$", line)
            if plug:
                with open(wiring + ".new", "w") as out:
                    out.write(plug.group(1) + "\n")
                os.replace(wiring + ".new", wiring)
            result = re.match(r"^WIRE-RESULT (PASS|FAIL) (.*)$", line)
            if result:
                results.append((result.group(1), result.group(2)))
                print(f"{result.group(1)}: {result.group(2)}", flush=True)
            if line.startswith("WIRE-DONE"):
                done = True
    guest.wait()
    timer.cancel()
    os.close(master_fd)

    failed = [r for r in results if r[0] == "FAIL"]
    passed = len(results) - len(failed)
    if not done:
        timed_out = time.monotonic() >= deadline
        why = f"no end within {args.timeout:.0f} s" if timed_out else f"the emulator ended ({guest.returncode})"
        print(f"FAIL: the guest did not finish its tests: {why}; its console:", flush=True)
        with open(log_path) as log:
            sys.stdout.write(log.read()[-6000:])
        failed.append(("FAIL", "guest finished"))
    elif failed or not results or os.environ.get("OSTREL_WIRE_VERBOSE"):
        print("the guest's console:" if results else "FAIL: the guest gave no results; its console:", flush=True)
        with open(log_path) as log:
            sys.stdout.write(log.read()[-6000:])
    print(f"{passed} passed, {len(failed)} failed")
    return 0 if done and not failed and results else 1


if __name__ == "__main__":
    sys.exit(main())
