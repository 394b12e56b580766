"""Verdicts a CI can trust: binary data and UTF-16 without a mark never pass
as ASCII, broken Unicode and encoded surrogates fail whatever is allowed,
suspicious characters are named, and the code page of 8-bit text is told
only where its bytes prove it."""
import json
import os
import subprocess

from harness import TIMEOUT, ZsTestCase

# name: (content, detail, the reason after the path under /P:8, or None
# where /P:8 lets the file pass)
FILES = {
    "wide.txt": (b"H\0i\0\n\0", "utf-16le", " (UTF-16 ohne BOM)"),
    "wide_be.txt": (b"\0H\0i", "utf-16be", " (UTF-16 ohne BOM)"),
    "wide32.txt": (b"H\0\0\0i\0\0\0", "utf-32le", " (UTF-32 ohne BOM)"),
    "odd.txt": (b"H\0i\0x", "binary", " (binär)"),
    "nul.txt": (b"abc\0def", "binary", " (binär)"),
    "nul8.txt": ("\u00e4\0".encode("utf-8"), "binary", " (binär)"),
    "broken16.txt": (b"\xff\xfeH\0\0\xdc", "utf-16le", " (ungültig ab Byte 4)"),
    "surrogate.txt": (b"a\n\xed\xa0\x80", None, " (Surrogat, Zeile 2)"),
    "fffd.txt": (b"ok\n\xef\xbf\xbd", None, None),
    "bidi.txt": (b"a\xe2\x80\xaeb", None, None),
    "latin.txt": (b"Gr\xfc\xdfe aus K\xf6ln, sch\xf6ne Gr\xfc\xdfe\n", "8bit", " (Zeile 1)"),
    "plain.txt": (b"plain\n", "ascii", None),
}


class Verdicts(ZsTestCase):
    def run_full(self, args):
        command = (["wine"] if self.windows else []) + [self.exe] + list(args)
        environment = dict(os.environ, WINEDEBUG="-all")
        if not self.windows:
            environment.pop("LANG", None)
            environment["LC_ALL"] = "C.UTF-8"
        return subprocess.run(command, cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=environment, timeout=TIMEOUT)

    def console(self, data):
        return data.decode("cp1252" if self.windows else "utf-8")

    def setUp(self):
        super().setUp()
        for name, (content, _, _) in FILES.items():
            self.write(name, content)

    def records(self, args):
        result = self.run_full(args + ["/J"])
        lines = result.stdout.decode("utf-8").split("\n")[:-1]
        return result, {r["rel"]["text"]: r for r in map(json.loads, lines) if r["type"] == "file"}

    def test_no_binary_or_wide_file_passes_as_ascii(self):
        result, records = self.records(["/P:8"])
        self.assertEqual(result.returncode, 1)
        for name, (_, detail, reason) in FILES.items():
            with self.subTest(name):
                self.assertEqual(records[name]["detail"], detail)
                self.assertEqual(records[name]["violation"], reason is not None)
        self.assertEqual(records["nul.txt"]["first_nul"], 3)
        self.assertEqual(records["surrogate.txt"]["first_surrogate"], 2)
        self.assertEqual(records["broken16.txt"]["first_invalid"], 4)
        self.assertEqual(records["latin.txt"]["codepage"], "windows-1252")
        self.assertEqual((records["latin.txt"]["line"], records["latin.txt"]["column"]), (1, 3))
        self.assertEqual(records["fffd.txt"]["suspect"],
                         {"replacement": {"offset": 3, "line": 2, "column": 1}})
        self.assertEqual(records["bidi.txt"]["suspect"],
                         {"bidi": {"offset": 1, "line": 1, "column": 2}})
        # The violators, each with its reason, in the order of the scan.
        text = self.console(result.stderr)
        for name, (_, _, reason) in FILES.items():
            with self.subTest(name):
                line = [l for l in text.splitlines() if l.endswith(name + '"' + (reason or ""))]
                self.assertEqual(len(line), 1 if reason else 0, text)

    def test_x_lets_binary_pass_and_s_forbids_suspects(self):
        _, records = self.records(["/P:8x"])
        self.assertFalse(records["nul.txt"]["violation"])
        self.assertFalse(records["nul8.txt"]["violation"])
        # No reader can know the byte order of UTF-16 without a mark.
        self.assertTrue(records["wide.txt"]["violation"])
        result, records = self.records(["/P:8s"])
        self.assertTrue(records["fffd.txt"]["violation"])
        self.assertTrue(records["bidi.txt"]["violation"])
        text = self.console(result.stderr)
        self.assertIn('fffd.txt" (verdächtig: U+FFFD, Zeile 2)', text)
        self.assertIn('bidi.txt" (verdächtig: Richtungssteuerzeichen, Zeile 1)', text)
        self.assertIn("Erlaubt: ASCII-Text, UTF-8, keine verdächtigen Zeichen", text)

    def test_reports_name_the_byte_the_page_and_warn_of_suspects(self):
        result = self.run_full(["/P:8", "/R:github"])
        commands = [line for line in result.stdout.decode("utf-8").splitlines()]
        latin = [c for c in commands if "file=latin.txt," in c]
        self.assertEqual(len(latin), 1)
        self.assertIn("line=1,col=3,", latin[0])
        self.assertIn("Text (8 Bit): Byte 0xFC in Zeile 1, Spalte 3; vermutlich windows-1252; "
                      "erlaubt: ASCII-Text, UTF-8", latin[0])
        warnings = sorted(c.split(",")[0] for c in commands if c.startswith("::warning"))
        self.assertEqual(warnings, ["::warning file=bidi.txt", "::warning file=fffd.txt"])
        self.assertIn("Binärdatei: NUL-Byte in Zeile 1, Spalte 4",
                      next(c for c in commands if "file=nul.txt," in c))
