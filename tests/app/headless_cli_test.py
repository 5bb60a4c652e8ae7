#!/usr/bin/env python3
"""Runs the brimvale program the way a script would: exit codes, the JSON object, stderr.

Usage: headless_cli_test.py PATH_TO_BRIMVALE
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

BRIMVALE = None


def run(args, temp=None, share_root=None, display=False):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TEMP",
                        "BRIMVALE_SHARE_ROOT")}
    if display:
        env["QT_QPA_PLATFORM"] = "offscreen"
    if temp is not None:
        env["TEMP"] = temp
    if share_root is not None:
        env["BRIMVALE_SHARE_ROOT"] = share_root
    return subprocess.run([BRIMVALE] + args, env=env, capture_output=True, timeout=120)


class HeadlessCli(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="brimvale-cli-")
        self.temp = os.path.join(self.dir.name, "temp")
        self.shares = os.path.join(self.dir.name, "shares")
        os.makedirs(self.temp)
        os.makedirs(self.shares)

    def tearDown(self):
        self.dir.cleanup()

    def write_ini(self, server):
        with open(os.path.join(self.temp, "qVXCatalog.ini"), "w") as ini:
            ini.write(f"[eK-Morva]\nServer={server}\nDirectory=D1\n")

    def test_demo_passes_and_prints_one_json_object(self):
        result = run(["--demo", "--json"])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        report = json.loads(result.stdout)
        self.assertEqual(set(report), {"List1", "List2", "List3", "List4", "Label2", "lblOS",
                                       "error", "verdict"})
        self.assertEqual(report["verdict"], f"Result: passed, {len(report['List3'])} lines listed")
        self.assertIsNone(report["error"])
        self.assertEqual(report["List1"][0], "Brimvale.exe  version 3.0.1")
        self.assertEqual(report["List1"][-5], "Test complete...")
        self.assertGreater(len(report["List3"]), 0)
        self.assertTrue(report["List3"][0].startswith("     1\tHTL\tHAND TOOLS"))
        self.assertEqual(len(report["List4"]), 40)
        self.assertTrue(report["lblOS"].startswith("OS is "))
        self.assertTrue(report["Label2"].startswith(" Log file location :"))

    def test_no_configuration_completes_without_passing(self):
        result = run(["--json"], temp=self.temp, share_root=self.shares)
        self.assertEqual(result.returncode, 1)
        report = json.loads(result.stdout)
        self.assertIsNone(report["error"])
        self.assertIn("  User NOT running Pellucor 5", report["List1"])
        # The line test's error entry stays one entry with its CR LF inside.
        entries = [e for e in report["List1"] if "Error in loadline module" in e]
        self.assertEqual(len(entries), 1)
        self.assertIn("\r\n     Error occured at line :90\r\n", entries[0])
        self.assertTrue(os.path.isfile(os.path.join(self.temp, "Brimvale.Log")))

    def test_missing_terminal_map_ends_the_run_with_code_2(self):
        os.makedirs(os.path.join(self.shares, "host1", "KELDLNK"))
        self.write_ini("host1")
        for args in (["--json"], ["--headless"]):
            result = run(args, temp=self.temp, share_root=self.shares)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn("error 91", result.stderr.decode())
            self.assertIn("Object variable", result.stderr.decode())
        report = json.loads(run(["--json"], temp=self.temp, share_root=self.shares).stdout)
        self.assertEqual(report["error"]["number"], 91)
        self.assertEqual(report["List1"][-1], "    ttymap not found")
        self.assertFalse(os.path.exists(os.path.join(self.temp, "Brimvale.Log")))

    def test_share_root_option_wins_over_the_variable(self):
        os.makedirs(os.path.join(self.shares, "host1", "KELDLNK"))
        self.write_ini("host1")
        elsewhere = os.path.join(self.dir.name, "elsewhere")
        os.makedirs(elsewhere)
        result = run(["--json", "--share-root", self.shares], temp=self.temp,
                     share_root=elsewhere)
        self.assertEqual(result.returncode, 2, "the share answered: the terminal map is missing")

    def test_readable_output_shows_every_list(self):
        result = run(["--headless"], temp=self.temp, share_root=self.shares)
        self.assertEqual(result.returncode, 1)
        out = result.stdout.decode()
        for heading in ("== cBusinessbasic init", "== Linksfile contents",
                        "== Line file contents", "== Environment and System Information",
                        " Log file location :", "OS is "):
            self.assertIn(heading, out)

    def test_usage_errors_exit_64(self):
        for args in (["--bogus"], ["--share-root"], ["positional"],
                     ["--demo", "--share-root", "/tmp"]):
            result = run(args)
            self.assertEqual(result.returncode, 64, args)
            self.assertIn("Usage: brimvale", result.stderr.decode())
        self.assertEqual(run(["--help"]).returncode, 0)

    def test_window_without_a_display_points_to_headless(self):
        result = run([], temp=self.temp, share_root=self.shares)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("--headless", result.stderr.decode())


if __name__ == "__main__":
    BRIMVALE = sys.argv.pop(1)
    unittest.main(verbosity=2)
