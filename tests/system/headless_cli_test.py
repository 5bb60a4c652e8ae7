#!/usr/bin/env python3
"""Runs the brimvale program the way a script would: exit codes, the JSON object, stderr.

Usage: headless_cli_test.py PATH_TO_BRIMVALE
"""

import glob
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

BRIMVALE = None


def project_version():
    """The version the top CMakeLists.txt gives the project."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(top) as cmake:
        return re.search(r"project\(Brimvale VERSION ([0-9.]+)", cmake.read()).group(1)


def environment(temp=None, share_root=None, display=False, extra=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TEMP",
                        "BRIMVALE_SHARE_ROOT")}
    if display:
        env["QT_QPA_PLATFORM"] = "offscreen"
    if temp is not None:
        env["TEMP"] = temp
    if share_root is not None:
        env["BRIMVALE_SHARE_ROOT"] = share_root
    env.update(extra or {})
    return env


def run(args, temp=None, share_root=None, display=False, extra=None):
    return subprocess.run([BRIMVALE] + args,
                          env=environment(temp, share_root, display, extra),
                          capture_output=True, timeout=120)


def unused_display():
    """An X display number with no server behind it."""
    for number in range(173, 999):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and \
                not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise RuntimeError("no free display number")


def wait_until_gone(path, seconds=10):
    deadline = time.monotonic() + seconds
    while os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.05)
    return not os.path.exists(path)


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
                     ["--demo", "--share-root", "/tmp"], ["--demo-dir"],
                     ["--demo-dir", "/tmp/x", "--share-root", "/tmp"]):
            result = run(args)
            self.assertEqual(result.returncode, 64, args)
            self.assertIn("Usage: brimvale", result.stderr.decode())
        self.assertEqual(run(["--help"]).returncode, 0)

    def test_version_is_the_projects(self):
        result = run(["--version"])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stdout.decode(), f"brimvale {project_version()}\n")
        self.assertEqual(result.stderr, b"")
        self.assertIn("  --version ", run(["--help"]).stdout.decode())

    def test_window_without_a_display_points_to_headless(self):
        result = run([], temp=self.temp, share_root=self.shares)
        self.assertEqual(result.returncode, 69)
        self.assertIn("--headless", result.stderr.decode())

    def test_display_that_does_not_answer_is_no_display(self):
        """Same message and exit status as no display at all; the toolkit never aborts."""
        missing = run([], temp=self.temp, share_root=self.shares)
        silent = run([], temp=self.temp, share_root=self.shares,
                     extra={"DISPLAY": unused_display()})
        self.assertEqual(silent.returncode, 69, silent.stderr.decode())
        self.assertEqual(silent.stderr.decode(), missing.stderr.decode())
        # The demo falls back to the headless run, as without a display.
        demo = run(["--demo"], extra={"DISPLAY": unused_display()})
        self.assertEqual(demo.returncode, 0, demo.stderr.decode())
        self.assertIn("running the demo headless", demo.stderr.decode())

    def test_secrets_are_masked_in_the_json_and_the_log(self):
        # A small environment, so that every variable is among the 40 listed.
        env = {k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")}
        env.update({"TEMP": self.temp, "BRIMVALE_SHARE_ROOT": self.shares,
                    "BRIMVALE_SMB_PASSWORD": "hunter2", "API_TOKEN": "t0k3n", "USER": "anna"})
        result = subprocess.run([BRIMVALE, "--json"], env=env, capture_output=True, timeout=120)
        self.assertNotIn(b"hunter2", result.stdout)
        self.assertNotIn(b"t0k3n", result.stdout)
        report = json.loads(result.stdout)
        self.assertEqual(len(report["List4"]), 40)
        for entry in ("BRIMVALE_SMB_PASSWORD=********", "API_TOKEN=********", "USER=anna"):
            self.assertIn(entry, report["List4"])
        with open(os.path.join(self.temp, "Brimvale.Log"), "rb") as log:
            text = log.read()
        self.assertNotIn(b"hunter2", text)
        self.assertIn(b"\r\nBRIMVALE_SMB_PASSWORD=********\r\n", text)

    def test_verdict_is_printed_last(self):
        self.write_ini("nohost")
        result = run(["--headless"], temp=self.temp, share_root=self.shares)
        self.assertEqual(result.returncode, 1)
        last = result.stdout.decode().rstrip("\n").split("\n")[-1]
        self.assertEqual(last, "Result: not passed: the share \\\\nohost\\KELDLNK\\ was not "
                               f"found (mapped to {self.shares}/nohost/KELDLNK)")
        report = json.loads(run(["--json"], temp=self.temp, share_root=self.shares).stdout)
        self.assertEqual(report["verdict"], last)

    def test_run_ending_error_names_what_to_change(self):
        with open(os.path.join(self.temp, "qVXCatalog.ini"), "w") as ini:
            ini.write("[eK-Morva]\nServer=host1\nDirectory=D1\nCustomerNumber=12x\n")
        result = run(["--headless"], temp=self.temp, share_root=self.shares)
        self.assertEqual(result.returncode, 2)
        err = result.stderr.decode()
        self.assertIn("brimvale: the run ended with error 13 (Brimvale): Type mismatch\n", err)
        self.assertIn("the key CustomerNumber in " + self.temp + "/qVXCatalog.ini holds \"12x\"",
                      err)

    def test_temp_unset_uses_the_users_own_folder(self):
        """Without TEMP: $XDG_CONFIG_HOME/brimvale, never a folder others share (TMPDIR)."""
        config = os.path.join(self.dir.name, "config")
        os.makedirs(config)
        os.symlink(self.temp, os.path.join(config, "brimvale"))
        extra = {"TMPDIR": "/tmp", "XDG_CONFIG_HOME": config}
        result = run(["--json"], share_root=self.shares, extra=extra)
        report = json.loads(result.stdout)
        log = os.path.join(config, "brimvale", "Brimvale.Log")
        self.assertEqual(report["Label2"], " Log file location :" + log)
        self.assertTrue(os.path.isfile(os.path.join(self.temp, "Brimvale.Log")))
        self.assertEqual(os.stat(log).st_mode & 0o777, 0o600)

    def test_configuration_others_may_change_is_refused(self):
        self.write_ini("orvhost")
        ini = os.path.join(self.temp, "qVXCatalog.ini")
        os.chmod(ini, 0o666)
        result = run(["--headless"], temp=self.temp, share_root=self.shares)
        self.assertEqual(result.returncode, 2)
        self.assertIn("Bad owner or permissions on " + ini + ": other users may change it",
                      result.stdout.decode() + result.stderr.decode())

    def demo_folder(self, stderr_line):
        prefix = "brimvale: demo host in "
        self.assertTrue(stderr_line.startswith(prefix), stderr_line)
        return stderr_line[len(prefix):].strip()

    def test_demo_host_is_removed_on_every_exit(self):
        tmpdir = os.path.join(self.dir.name, "tmp")
        os.makedirs(tmpdir)
        extra = {"TMPDIR": tmpdir}
        result = run(["--demo", "--headless"], extra=extra)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(os.listdir(tmpdir), [])
        # The window waits for the user; Ctrl+C and SIGTERM end the program there.
        for sig in (signal.SIGINT, signal.SIGTERM):
            with subprocess.Popen([BRIMVALE, "--demo"], stderr=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL,
                                  env=environment(display=True, extra=extra)) as proc:
                folder = self.demo_folder(proc.stderr.readline().decode())
                self.assertTrue(os.path.isdir(folder))
                time.sleep(0.5)
                proc.send_signal(sig)
                proc.wait(timeout=30)
                self.assertEqual(proc.returncode, -sig)
            self.assertTrue(wait_until_gone(folder), f"{folder} left after {sig.name}")
        self.assertEqual(glob.glob(os.path.join(tmpdir, "brimvale-demo-*")), [])

    def test_demo_dir_keeps_the_host_and_prints_its_settings(self):
        kept = os.path.join(self.dir.name, "my demo")
        result = run(["--demo-dir", kept, "--json"])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(json.loads(result.stdout)["error"], None)
        err = result.stderr.decode()
        settings = (f"TEMP='{kept}/temp' BRIMVALE_SHARE_ROOT='{kept}/shares'")
        self.assertIn(f"  {settings} brimvale --headless\n", err)
        self.assertIn(f"  {settings} bbtool lines\n", err)
        self.assertTrue(os.path.isfile(os.path.join(kept, "temp", "qVXCatalog.ini")))
        # The printed settings make the connection test use the kept host.
        again = run(["--headless"], temp=os.path.join(kept, "temp"),
                    share_root=os.path.join(kept, "shares"))
        self.assertEqual(again.returncode, 0, again.stderr.decode())
        self.assertTrue(again.stdout.decode().rstrip().endswith("lines listed"))
        # A folder that holds something is not written to.
        refused = run(["--demo-dir", kept])
        self.assertEqual(refused.returncode, 2)
        self.assertIn("is not empty", refused.stderr.decode())

    DIAGNOSIS_STEPS = ["configuration", "name", "port", "logon", "data_share", "catalog_share",
                       "terminal_map", "links", "directory", "data_files", "lines", "speed"]

    def write_full_ini(self, server):
        with open(os.path.join(self.temp, "qVXCatalog.ini"), "w") as ini:
            ini.write(f"[eK-Morva]\nServer={server}\nDataShare=KELDLNK\nCatalogShare=CATCON\n"
                      "Directory=D1\nTerminalID=7\nCustomerNumber=42\n")

    def diagnose(self, args, **kwargs):
        result = run(["--diagnose", "--json"] + args, **kwargs)
        report = json.loads(result.stdout)
        self.assertEqual(set(report), {"diagnosis", "passed", "first_failure", "steps"})
        self.assertEqual(report["diagnosis"], 1)
        self.assertEqual([step["id"] for step in report["steps"]], self.DIAGNOSIS_STEPS)
        for step in report["steps"]:
            self.assertEqual(set(step), {"id", "status", "found", "cause", "remedy", "ms"})
            self.assertIn(step["status"], ("ok", "warning", "failed", "skipped"))
        return result, report

    def test_diagnosis_of_the_demo_host_passes(self):
        result, report = self.diagnose(["--demo"])
        self.assertEqual(result.returncode, 0, result.stdout.decode())
        self.assertTrue(report["passed"])
        self.assertIsNone(report["first_failure"])
        statuses = {step["id"]: step["status"] for step in report["steps"]}
        self.assertEqual(statuses["port"], "skipped")
        self.assertEqual(statuses["logon"], "skipped")
        self.assertEqual({statuses[i] for i in self.DIAGNOSIS_STEPS if i not in ("port", "logon")},
                         {"ok"})

    def test_diagnosis_tells_network_faults_apart(self):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            closed = probe.getsockname()[1]
        for server, first in (("nosuchhost.invalid", "name"), (f"127.0.0.1:{closed}", "port")):
            self.write_full_ini(server)
            result, report = self.diagnose([], temp=self.temp)
            self.assertEqual(result.returncode, 1, server)
            self.assertFalse(report["passed"])
            self.assertEqual(report["first_failure"], first, server)
            failed = report["steps"][self.DIAGNOSIS_STEPS.index(first)]
            self.assertIn("Server", failed["remedy"])
            self.assertEqual(report["steps"][self.DIAGNOSIS_STEPS.index("logon")]["status"],
                             "skipped")

    def test_diagnosis_text_redacted_and_usage(self):
        self.write_full_ini("host1")
        for share in ("KELDLNK", "CATCON"):
            os.makedirs(os.path.join(self.shares, "host1", share))
        result = run(["--diagnose", "--redact"], temp=self.temp, share_root=self.shares)
        self.assertEqual(result.returncode, 1)
        out = result.stdout.decode()
        self.assertIn("failed  terminal_map\n", out)
        self.assertIn("Diagnosis: not passed, first failure: terminal_map", out)
        self.assertNotIn(self.shares, out)
        self.assertNotIn("host1", out)
        self.assertIn("<server>", out)
        self.assertEqual(run(["--redact"]).returncode, 64)
        self.assertIn("--diagnose", run(["--help"]).stdout.decode())


if __name__ == "__main__":
    BRIMVALE = sys.argv.pop(1)
    unittest.main(verbosity=2)
