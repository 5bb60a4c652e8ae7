#!/usr/bin/env python3
"""The Windows programs end to end under Wine, driven the way a user's script drives them.

Usage: windows_e2e_test.py BIN_DIR WINEPREFIX

BIN_DIR holds brimvale.exe, bbtool.exe and write_demo_host.exe. The host is written by the
host builder (write_demo_host.exe) and reached (a) through the share-root mapping and (b) as a
real UNC path: Wine maps \\\\server\\share to WINEPREFIX/dosdevices/unc/server/share, so a
symbolic link there makes a folder of this machine a share. Wine takes TEMP and TMP from the
registry (HKCU\\Environment), not from the Linux environment, so they are set there.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BIN = None
PREFIX = None
WINE = os.environ.get("BRIMVALE_WINE", "/usr/lib/wine/wine64")
SERVER = "e2ehost"  # only this test maps it


def windows_path(path):
    """Wine's drive Z: is the Linux root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_env(extra=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "BRIMVALE_SHARE_ROOT")}
    env["WINEPREFIX"] = PREFIX
    env["WINEDEBUG"] = "-all"
    env.update(extra or {})
    return env


def wine(program, args, extra_env=None, timeout=120):
    return subprocess.run([WINE, program] + args, env=wine_env(extra_env), capture_output=True,
                          timeout=timeout)


def registry_temp():
    """TEMP and TMP of HKCU\\Environment as (name, type, value), to put back afterwards."""
    saved = []
    for name in ("TEMP", "TMP"):
        result = wine("reg", ["query", "HKCU\\Environment", "/v", name])
        for line in result.stdout.decode(errors="replace").splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[0] == name:
                saved.append((name, parts[1], parts[2].strip()))
    return saved


def set_temp(value, kind="REG_SZ", names=("TEMP", "TMP")):
    for name in names:
        result = wine("reg", ["add", "HKCU\\Environment", "/v", name, "/t", kind, "/d", value,
                              "/f"])
        assert result.returncode == 0, result.stderr


def exe(name):
    return os.path.join(BIN, name)


class WindowsEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="brimvale-e2e-")
        cls.shares = os.path.join(cls.dir, "shares")
        cls.temp = os.path.join(cls.dir, "temp")
        os.makedirs(cls.temp)
        written = wine(exe("write_demo_host.exe"),
                       [windows_path(cls.shares), windows_path(cls.temp), SERVER])
        assert written.returncode == 0, written.stderr
        cls.listed = int(written.stdout.decode().strip())
        cls.saved_temp = registry_temp()
        set_temp(windows_path(cls.temp))
        # The host's shares as real UNC shares of this Wine prefix.
        cls.unc_dir = os.path.join(PREFIX, "dosdevices", "unc", SERVER)
        shutil.rmtree(cls.unc_dir, ignore_errors=True)
        os.makedirs(cls.unc_dir)
        for share in ("KELDLNK", "CATCON"):
            os.symlink(os.path.join(cls.shares, SERVER, share), os.path.join(cls.unc_dir, share))

    @classmethod
    def tearDownClass(cls):
        for name, kind, value in cls.saved_temp:
            set_temp(value, kind, (name,))
        shutil.rmtree(cls.unc_dir, ignore_errors=True)
        shutil.rmtree(cls.dir, ignore_errors=True)

    def run_json(self, args, extra_env=None):
        result = wine(exe("brimvale.exe"), ["--headless", "--json"] + args, extra_env)
        return result.returncode, json.loads(result.stdout.decode()), result

    def check_passed(self, code, report, result):
        self.assertEqual(code, 0, result.stderr.decode())
        self.assertIsNone(report["error"])
        self.assertEqual(len(report["List3"]), self.listed)
        self.assertEqual(len(report["List4"]), 40)
        self.assertIn("System.KELDLNK=\\\\%s\\KELDLNK\\D1" % SERVER, report["List1"])
        log = windows_path(os.path.join(self.temp, "Brimvale.Log"))
        self.assertEqual(report["Label2"], " Log file location :" + log)
        with open(os.path.join(self.temp, "Brimvale.Log"), "rb") as local, \
                open(os.path.join(self.shares, SERVER, "CATCON", "Brimvale.Log"), "rb") as copy:
            self.assertEqual(local.read(), copy.read(), "the log copied to the catalog share")

    @staticmethod
    def without_volume(lines):
        return [line for line in lines if not line.startswith("      VolumeName=")]

    def test_share_root_unc_path_and_demo_list_the_same(self):
        code, mapped, result = self.run_json(["--share-root", windows_path(self.shares)])
        self.check_passed(code, mapped, result)
        self.assertIn("      VolumeName=KELDLNK", mapped["List1"])

        code, by_variable, result = self.run_json(
            [], {"BRIMVALE_SHARE_ROOT": windows_path(self.shares)})
        self.check_passed(code, by_variable, result)
        self.assertEqual(by_variable["List1"], mapped["List1"])

        # The same host as \\e2ehost\KELDLNK, reached by the system itself.
        os.remove(os.path.join(self.shares, SERVER, "CATCON", "Brimvale.Log"))
        code, unc, result = self.run_json([])
        self.check_passed(code, unc, result)
        self.assertEqual(self.without_volume(unc["List1"]), self.without_volume(mapped["List1"]))
        for key in ("List2", "List3", "Label2"):
            self.assertEqual(unc[key], mapped[key], key)

        # The demo host is the same data under another server name.
        code, demo, result = self.run_json(["--demo"])
        self.assertEqual(code, 0, result.stderr.decode())
        self.assertEqual(demo["List3"], mapped["List3"])

    def test_readable_output_and_exit_codes(self):
        result = wine(exe("brimvale.exe"), ["--headless", "--share-root", windows_path(self.shares)])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        out = result.stdout.decode()
        for heading in ("== cBusinessbasic init", "== Linksfile contents", "== Line file contents",
                        "== Environment and System Information", "Result: passed, %d lines listed"
                        % self.listed):
            self.assertIn(heading, out)

        # No share root and no such server: the share does not answer.
        code, report, _ = self.run_json(["--share-root", windows_path(self.temp)])
        self.assertEqual(code, 1)
        self.assertIn("      error 91 attempting to connect to: \\\\%s\\KELDLNK\\" % SERVER,
                      report["List1"])

        # A share that answers without a terminal map ends the run with error 91.
        empty = os.path.join(self.dir, "empty")
        os.makedirs(os.path.join(empty, SERVER, "KELDLNK"), exist_ok=True)
        code, report, result = self.run_json(["--share-root", windows_path(empty)])
        self.assertEqual(code, 2)
        self.assertEqual(report["error"]["number"], 91)
        self.assertIn("error 91", result.stderr.decode())

        for args in (["--bogus"], ["--share-root"]):
            self.assertEqual(wine(exe("brimvale.exe"), args).returncode, 64, args)
        self.assertEqual(wine(exe("brimvale.exe"), ["--help"]).returncode, 0)

    def test_links_below_a_share_root_do_not_lead_out_of_their_share(self):
        real = os.path.join(self.shares, SERVER, "KELDLNK")
        # A share whose files are links into another share: followed out of the share, refused.
        planted = os.path.join(self.dir, "planted", SERVER, "KELDLNK")
        os.makedirs(planted)
        for name in os.listdir(real):
            os.symlink(os.path.join(real, name), os.path.join(planted, name))
        code, report, _ = self.run_json(["--share-root", windows_path(os.path.join(self.dir,
                                                                                   "planted"))])
        self.assertEqual(code, 2)
        self.assertEqual(report["List1"][-1], "    ttymap not found")

        # The share's own folder may be a link (where the share is kept), and a link inside a
        # share that stays inside is the host's own business.
        kept = os.path.join(self.dir, "kept")
        os.makedirs(os.path.join(kept, SERVER))
        copy = os.path.join(self.dir, "keldlnk-copy")
        shutil.copytree(real, copy)
        os.rename(os.path.join(copy, "D1"), os.path.join(copy, "D1REAL"))
        os.symlink("D1REAL", os.path.join(copy, "D1"))
        os.symlink(copy, os.path.join(kept, SERVER, "KELDLNK"))
        os.symlink(os.path.join(self.shares, SERVER, "CATCON"), os.path.join(kept, SERVER, "CATCON"))
        code, report, result = self.run_json(["--share-root", windows_path(kept)])
        self.assertEqual(code, 0, result.stderr.decode())
        self.assertEqual(len(report["List3"]), self.listed)

    def tree(self):
        """Every file and folder below the host's shares with its bytes."""
        found = {}
        for folder, _, files in os.walk(os.path.join(self.shares, SERVER)):
            found[folder] = "<dir>"
            for name in files:
                with open(os.path.join(folder, name), "rb") as data:
                    found[os.path.join(folder, name)] = data.read()
        return found

    def diagnose(self):
        result = wine(exe("brimvale.exe"), ["--diagnose", "--json"])
        report = json.loads(result.stdout.decode())
        return result.returncode, report, {step["id"]: step for step in report["steps"]}

    def test_diagnosis_through_the_unc_share_and_windows_errors(self):
        # Windows reaches \\e2ehost\KELDLNK itself: every step is ok, the share tree unchanged.
        before = self.tree()
        code, report, steps = self.diagnose()
        self.assertEqual(code, 0, report)
        self.assertTrue(report["passed"])
        self.assertEqual([step["status"] for step in report["steps"]], ["ok"] * 12, report)
        self.assertIn("Windows logged on to %s" % SERVER, steps["logon"]["found"])
        self.assertEqual(self.tree(), before)

        # A share Windows does not find: its error, through the table of Windows's errors (Wine
        # gives 2 where Windows gives 67).
        link = os.path.join(self.unc_dir, "KELDLNK")
        os.remove(link)
        try:
            code, report, steps = self.diagnose()
        finally:
            os.symlink(os.path.join(self.shares, SERVER, "KELDLNK"), link)
        self.assertEqual(code, 1)
        self.assertEqual(report["first_failure"], "data_share")
        share = steps["data_share"]
        # With the system's own words for the error after it.
        self.assertRegex(share["found"], r"^Windows could not open \\\\%s\\KELDLNK\\: error 2 "
                         r"\(ERROR_FILE_NOT_FOUND\): \S" % SERVER)
        self.assertEqual(share["cause"], "the share KELDLNK was not found on %s" % SERVER)
        self.assertIn("export share KELDLNK", share["remedy"])
        for step in ("name", "port", "logon"):
            self.assertEqual(steps[step]["status"], "skipped", steps[step])
        self.assertEqual(steps["terminal_map"]["status"], "skipped")

    def test_bbtool_reads_the_same_host(self):
        root = ["--share-root", windows_path(self.shares)]
        result = wine(exe("bbtool.exe"), ["lines", "--json"] + root)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(len(json.loads(result.stdout.decode())), self.listed)
        result = wine(exe("bbtool.exe"), ["links"])  # through the UNC share
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertIn("LINEL", result.stdout.decode())
        self.assertEqual(wine(exe("bbtool.exe"), ["--bogus"]).returncode, 64)

    def test_bbtool_exports_tables_without_sqlite(self):
        root = ["--share-root", windows_path(self.shares)]
        result = wine(exe("bbtool.exe"), ["export", "LINEL", "--csv"] + root)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        rows = result.stdout.decode().split("\r\n")
        self.assertEqual(rows[-1], "")
        self.assertEqual(len(rows) - 2, self.listed)
        self.assertTrue(rows[0].startswith("record,Line,"))
        layouts = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                               "examples", "layouts")
        result = wine(exe("bbtool.exe"),
                      ["export", "CUSTL", "--json", "--layouts", windows_path(layouts)] + root)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        customers = json.loads(result.stdout.decode("utf-8"))
        self.assertEqual(customers[0]["NUMBER"], 1001)
        self.assertEqual(customers[2]["NAME"], "CAF\u00c9 SUPPLY")
        result = wine(exe("bbtool.exe"), ["export", "--all", "--sqlite", "x.db"] + root)
        self.assertEqual(result.returncode, 2)
        self.assertIn("built without SQLite", result.stderr.decode())


if __name__ == "__main__":
    BIN = sys.argv.pop(1)
    PREFIX = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
