#!/usr/bin/env python3
"""The demo host tested by the Linux program and by the Windows program under Wine: the same run.

Usage: same_on_both_test.py LINUX_BRIMVALE WINDOWS_BRIMVALE_EXE WINEPREFIX

Both run `--demo --json` headless. The reports must agree in everything but what belongs to the
computer and its system: its name, its environment (List4), where the temporary folder is (Label2)
and the OS label. Exits 77 (skipped) when the Linux program has not been built.
"""

import json
import os
import subprocess
import sys

WINE = os.environ.get("BRIMVALE_WINE", "/usr/lib/wine/wine64")
SKIPPED = 77


def report(command, env):
    result = subprocess.run(command, env=env, capture_output=True, timeout=180)
    if result.returncode != 0:
        sys.exit("%s exited %d: %s" % (command[-3], result.returncode, result.stderr.decode()))
    return json.loads(result.stdout.decode())


def own_values(lines):
    """List1 with the computer's own name taken out (Windows reports it in capitals)."""
    own = ("     computer name=", "System.ComputerName=")
    return [line for line in lines if not line.startswith(own)]


def main():
    linux, windows, prefix = sys.argv[1:4]
    if not os.path.exists(linux):
        print("no Linux build at %s: build the default preset first" % linux)
        return SKIPPED
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "BRIMVALE_SHARE_ROOT")}
    on_linux = report([linux, "--demo", "--json"], env)
    env.update({"WINEPREFIX": prefix, "WINEDEBUG": "-all"})
    on_windows = report([WINE, windows, "--demo", "--json"], env)

    failures = []
    for key in ("List2", "List3", "error", "verdict"):
        if on_linux.get(key) != on_windows.get(key):
            failures.append("%s differs:\n  linux   %r\n  windows %r"
                            % (key, on_linux.get(key), on_windows.get(key)))
    if own_values(on_linux["List1"]) != own_values(on_windows["List1"]):
        for a, b in zip(own_values(on_linux["List1"]), own_values(on_windows["List1"])):
            if a != b:
                failures.append("List1 differs first at:\n  linux   %r\n  windows %r" % (a, b))
                break
        else:
            failures.append("List1 lengths differ")
    if len(on_linux["List4"]) != 40 or len(on_windows["List4"]) != 40:
        failures.append("List4 is not 40 lines on both")
    if not on_linux["List3"]:
        failures.append("the demo listed no lines")
    print("\n".join(failures) or "the same run on both: %d lines" % len(on_linux["List3"]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
