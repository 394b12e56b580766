"""The check mode (/P) and the excludes (/I): exit status, the files that
break the rules, the switches' values, and the settings they add."""
import os

from harness import ZsTestCase

# Contents by kind; "unreadable" is made as a link to nowhere (POSIX).
FILES = {
    "ascii": b"plain\n",
    "empty": b"",
    "cp1252": "M\u00fcller\n".encode("cp1252"),
    "utf8": "M\u00fcller\n".encode("utf-8"),
    "utf8bom": b"\xef\xbb\xbf" + "M\u00fcller".encode("utf-8"),
    "utf16": "M\u00fcller".encode("utf-16"),
    "rtf": b"{\\rtf1 x}",
    "unreadable": None,
}
KINDS = {"ascii": "Text", "empty": "Text", "cp1252": "Text", "utf8": "UTF-8",
         "utf8bom": "UTF-8-BOM", "utf16": "Unicode", "rtf": "RTF", "unreadable": "Fehler"}

# Policy -> the files that break it ("/P" alone allows 8b).
VIOLATORS = {
    "": {"cp1252", "utf16", "rtf"},
    ":8": {"cp1252", "utf8bom", "utf16", "rtf"},
    ":b": {"ascii", "empty", "cp1252", "utf8", "utf16", "rtf"},
    ":t": {"utf8", "utf8bom", "utf16", "rtf"},
    ":tur8b": set(),
}


class CheckMode(ZsTestCase):
    def encoding(self):
        return "cp1252" if self.windows else "utf-8"

    def make(self, name, directory=None):
        path = os.path.join(directory or self.work, name + ".txt")
        if FILES[name] is None:
            os.symlink("nowhere", path)
        else:
            self.write(path, FILES[name])
        return path

    def report(self, result):
        """The lines between the summary's empty line and the summary line."""
        lines = result.lines(self.encoding())
        start = lines.index("Prüfe Dateien...") + 2
        self.assertEqual(lines[start - 1], "")
        end = next(i for i in range(start, len(lines))
                   if lines[i].startswith(("Gefundene Dateien:", "Es wurden keine")))
        return lines[start:end], lines[end:]

    def test_exit_status_and_violators_by_policy(self):
        names = [n for n in FILES if not (self.windows and FILES[n] is None)]
        for policy, breaking in VIOLATORS.items():
            for name in names:
                with self.subTest(policy=policy, file=name):
                    directory = os.path.join(self.root, "case-%s-%s" % (policy.strip(":"), name))
                    os.makedirs(directory)
                    path = self.program_path(self.make(name, directory))
                    result = self.run_program(["/P" + policy], cwd=directory, stdin=b"j\r\n")
                    violation = name in breaking
                    error = FILES[name] is None
                    self.assertEqual(result.returncode, (1 if violation else 0) | (2 if error else 0))
                    reported, rest = self.report(result)
                    line = '%s: "%s"' % (KINDS[name], path)
                    if name == "cp1252":
                        line += " (Zeile 1)"
                    self.assertEqual(reported, [line] if violation or error else [])
                    self.assertEqual(rest[0], "Gefundene Dateien: 1  |  Fehler: %d" % error)
                    self.assertEqual(rest[1], "Verstöße: %d  |  Exitcode: %d"
                                     % (violation, result.returncode))
                    self.assertNotIn("(J/N)", result.text(self.encoding()))

    def test_settings_no_log_without_e_and_the_log_with_it(self):
        self.make("cp1252")
        result = self.run_program(["/P:8"])
        text = result.text(self.encoding())
        self.assertIn('Logdatei: keine\r\nFinde Formate: Text, Unicode, RTF, UTF-8, UTF-8-BOM\r\n'
                      'Erlaubt: ASCII-Text, UTF-8\r\nUnterverzeichnisse: Nein\r\n\r\n', text)
        self.assertFalse(os.path.exists(self.default_log()))
        self.assertIn("Erlaubt: Text, Unicode, RTF, UTF-8, UTF-8-BOM\r\n",
                      self.run_program(["/P:tur", "/P:8b"]).text(self.encoding()))
        self.assertIn("Erlaubt: UTF-8-BOM\r\n", self.run_program(["/p:B"]).text(self.encoding()))
        # /F shapes the log only: the cp1252 file still breaks /P:8.
        log = os.path.join(self.root, "out.log")
        result = self.run_program(["/F:b", "/P:8", "/E:" + self.program_path(log)])
        self.assertEqual(result.returncode, 1)
        self.assertIn("Verstöße: 1  |  Exitcode: 1", result.text(self.encoding()))
        # Nothing listed: the log holds the summary alone, and no old one stays.
        self.assertEqual(self.read(log), self.log_bom() + "\r\nGefundene Dateien: 0  |  Fehler: 0\r\n"
                         .encode(self.encoding()))

    def test_unreadable_files_and_a_log_that_cannot_be_written(self):
        if self.windows:
            self.skipTest("unreadable files are made from POSIX links")
        self.make("unreadable")
        self.assertEqual(self.run_program(["/P"]).returncode, 2)
        self.make("cp1252")
        self.assertEqual(self.run_program(["/P"]).returncode, 3)
        # A log on a directory: the message, and 4 added.
        os.mkdir(os.path.join(self.root, "dir.log"))
        result = self.run_program(["/P", "/E:" + os.path.join(self.root, "dir.log")])
        self.assertEqual(result.returncode, 7)
        text = result.text(self.encoding())
        self.assertIn("konnte nicht gespeichert werden!\r\nVerstöße: 1  |  Exitcode: 7\r\n", text)

    def test_line_of_the_first_broken_byte_beyond_the_first_chunk(self):
        # 300 KiB of lines before it: past the first reads of 16 and 256 KiB.
        self.write("big.txt", b"x" * 63 + b"\n" + (b"y" * 1023 + b"\n") * 300 + "\u00e4".encode("cp1252"))
        result = self.run_program(["/P"])
        reported, _ = self.report(result)
        self.assertEqual(reported, ['Text: "%s" (Zeile 302)'
                                    % self.program_path(os.path.join(self.work, "big.txt"))])

    def test_a_scan_that_checks_nothing_fails(self):
        # A mistyped mask must not let a check pass; a list that names no
        # file to check is a commit that touches none.
        result = self.run_program(["*.none", "/P"])
        self.assertEqual(result.returncode, 4)
        self.assertIn("Es wurden keine entsprechenden Dateien gefunden!\r\nVerstöße: 0  |  Exitcode: 4",
                      result.text(self.encoding()))
        self.assertEqual(self.run_program(["*.none", "/P", "/L"], stdin=b"a.txt\n").returncode, 0)

    def test_command_lines_that_stay_errors(self):
        rows = [
            (["/Px"], 'Der Parameter "/Px" existiert nicht!'),
            (["/Prüfen"], 'Der Parameter "/Prüfen" existiert nicht!'),
            (["/Ifoo"], 'Der Parameter "/Ifoo" existiert nicht!'),
            (["/X"], 'Der Parameter "/X" existiert nicht!'),
            (["/I"], 'Der Wert "" ist für den Parameter "/I" nicht erlaubt!'),
            (["/I:"], 'Der Wert "" ist für den Parameter "/I" nicht erlaubt!'),
            (["/I:a\\b"], 'Der Wert "a\\b" ist für den Parameter "/I" nicht erlaubt!'),
            (["/I:a/b"], 'Der Parameter "/B" existiert nicht!'),
            (["/P:8y"], 'Der Wert "8y" ist für den Parameter "/P" nicht erlaubt!'),
            (["/Q:x"], 'Der Wert "x" ist für den Parameter "/Q" nicht erlaubt!'),
            (["/R"], 'Der Wert "" ist für den Parameter "/R" nicht erlaubt!'),
            (["/R:xml"], 'Der Wert "xml" ist für den Parameter "/R" nicht erlaubt!'),
            (["/D:x"], 'Der Parameter "/D:x" existiert nicht!'),
            (["/P:"], 'Der Wert "" ist für den Parameter "/P" nicht erlaubt!'),
            (["/Tx"], 'Der Parameter "/Tx" existiert nicht!'),
            (["/T"], 'Der Wert "" ist für den Parameter "/T" nicht erlaubt!'),
            (["/T:0"], 'Der Wert "0" ist für den Parameter "/T" nicht erlaubt!'),
            (["/T:65"], 'Der Wert "65" ist für den Parameter "/T" nicht erlaubt!'),
            (["/T:064"], 'Der Wert "064" ist für den Parameter "/T" nicht erlaubt!'),
            (["/T:-1"], 'Der Wert "-1" ist für den Parameter "/T" nicht erlaubt!'),
            (["/T:x"], 'Der Wert "x" ist für den Parameter "/T" nicht erlaubt!'),
        ]
        self.make("ascii")
        for args, message in rows:
            for extra, status in (([], None), (["/P"], 4)):
                if args[0].startswith("/P:") and extra:
                    continue
                with self.subTest(args=args + extra):
                    result = self.run_program(args + extra)
                    own = 4 if args[0].startswith("/P:") else status or 0
                    self.assertEqual(result.returncode, own)
                    text = result.text(self.encoding())
                    self.assertTrue(text.endswith("Beispiel5: git ls-files -z | %s /L /P:8"
                                                  "\r\n\r\n%s\r\n" % (os.path.basename(self.exe), message)),
                                    text[-300:])
                    self.assertNotIn("Prüfe Dateien", text)
        # An unknown switch before /P fails the check mode too; a help
        # request is no failure.
        self.assertEqual(self.run_program(["/Y", "/P"]).returncode, 4)
        self.assertEqual(self.run_program(["/P", "/?"]).returncode, 0)

    def test_excludes_pass_over_files_and_directories(self):
        for relative in (".git/x.txt", "node_modules/a/b.txt", "src/a.txt", "src/skip.txt",
                         "Node_Modules/c.txt", "keep.txt"):
            self.write(relative, b"x")
        result = self.run_program(["/V", "/I:.git", "/I:node_modules", "/I:skip*"])
        self.assertEqual(result.returncode, 0)
        text = result.text(self.encoding())
        self.assertIn('Unterverzeichnisse: Ja\r\nAusnahmen: ".git | node_modules | skip*"\r\n\r\n', text)
        d = "\\" if self.windows else "/"
        log = self.read(self.default_log())[len(self.log_bom()):].decode(self.encoding())
        lines = [l for l in log.split("\r\n") if l.startswith("Text")]
        listed = sorted(l.split(self.program_path(self.work) + d, 1)[1].rstrip('"') for l in lines)
        # Matched as masks are, letters without regard to case on both
        # systems: Node_Modules goes too.
        self.assertEqual(listed, sorted(["keep.txt", "src%sa.txt" % d]))
        summary = "Übergangen: 3 Verzeichnisse, 1 Dateien"
        self.assertIn("Fehler: 0\r\n%s\r\n" % summary, text)
        self.assertTrue(log.endswith("Fehler: 0\r\n%s\r\n" % summary), log[-200:])
