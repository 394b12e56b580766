"""The command line from outside: settings echoed, help requests, unknown
switches, and the POSIX rule that lets /E take a path with slashes."""
import os
import subprocess
import sys

from harness import TIMEOUT, ZsTestCase

PROMPT_FREE_HELP = [
    "Dieses Programm prüft, in welchem Zeichensatz Dateien gespeichert sind.",
    "Mögliche Formate sind: Text, Unicode, RTF und UTF8.",
    "",
    "Syntax: {p} [Indatei ...] [/E:Logdatei] [/F:Format] [/V] [/?|/H]",
    "",
    "Indatei     =  Es können beliebig viele Dateien oder Wildcards (*?) angegeben",
    '               werden. Wird nichts angegeben, wird "*.txt" angenommen.',
    "/E          =  Datei, in welche die Ergebnisse gespeichert werden sollen.",
    "               Wird keine angegeben, wird {log} im Programmordner",
    "               angelegt.",
    "/F          =  Es können bestimmte Formate gesucht werden:",
    "               t=Text, u=Unicode, 8=UTF-8, b=UTF-8-BOM, r=RTF (Standard=Alle gesetzt).",
    "/V          =  Es werden auch Unterverzeichnisse durchsucht.",
    "/? oder /H  =  Zeigt diese Hilfe.",
    "",
    "Beispiel1: {p} *.txt",
    "Beispiel2: {p} *.txt *.rtf /E:test.log /V",
    "Beispiel3: {p} *.htm *.rtf /F:8bu",
    "",
    # The block of the switches added since begins here; the unit test of
    # the help holds the whole of it, the examples end it.
    "Zusätzliche Parameter:",
]
HELP_END = ["Beispiel5: git ls-files -z | {p} /L /P:8", ""]

ALL_KINDS = "Text, Unicode, RTF, UTF-8, UTF-8-BOM"


class Options(ZsTestCase):
    def encoding(self):
        # Redirected output is in the ANSI code page: wine's default is 1252.
        return "cp1252" if self.windows else "utf-8"

    def help_parts(self):
        """The help's nineteen lines and the heading of the block after
        them, and the examples that end it."""
        program = os.path.basename(self.exe)
        log = os.path.splitext(program)[0] + ".log"
        head = [line.format(p=program, log=log) for line in PROMPT_FREE_HELP]
        end = [line.format(p=program) for line in HELP_END]
        return "\r\n".join(head) + "\r\n", "\r\n".join(end) + "\r\n"

    def assert_help(self, text, after=""):
        """The text is the whole help without a pause, then `after`."""
        head, end = self.help_parts()
        self.assertTrue(text.startswith(head), text[:400])
        self.assertTrue(text.endswith(end + after), text[-400:])
        self.assertNotIn("Taste drücken", text)

    def after_banner(self, result):
        """The output behind the banner and its two empty lines."""
        lines = result.lines(self.encoding())
        self.assertEqual(lines[0], "")
        self.assertTrue(lines[1].startswith(os.path.basename(self.exe) + " V"), lines[1])
        self.assertEqual(lines[4], "")
        return "\r\n".join(lines[5:])

    def settings_block(self, masks, log, kinds, recurse):
        return ('Indatei: "%s"\r\nLogdatei: "%s"\r\nFinde Formate: %s\r\n'
                "Unterverzeichnisse: %s\r\n\r\n" % (masks, log, kinds, "Ja" if recurse else "Nein"))

    def check_settings(self, args, masks, log, kinds=ALL_KINDS, recurse=False):
        with self.subTest(args=args):
            result = self.run_program(args)
            self.assertEqual(result.returncode, 0)
            rest = self.after_banner(result)
            self.assertTrue(rest.startswith(self.settings_block(masks, log, kinds, recurse)
                                            + "Prüfe Dateien..."), rest)

    def test_settings_are_echoed(self):
        default_log = self.program_path(self.default_log())
        self.check_settings([], "*.txt", default_log)
        self.check_settings(["*.txt", "*.rtf", "/e:ergebnis", "/f:8bu", "/v"],
                            "*.txt | *.rtf", "ergebnis.log", "Unicode, UTF-8, UTF-8-BOM", True)
        self.check_settings(["my file*.txt", "/FT", "/E:x.", "/V"], "my file*.txt", "x.", "Text", True)
        # An empty argument adds nothing, on both targets.
        self.check_settings(["", "*.rtf", "a|b"], "*.rtf | a | b", default_log)

    def test_removed_program_file_keeps_its_path(self):
        if self.windows:
            self.skipTest("a running program's file cannot be removed on Windows")
        # Started through a descriptor of its file, removed before the start.
        fd = os.open(self.exe, os.O_RDONLY)
        self.addCleanup(os.close, fd)
        os.unlink(self.exe)
        completed = subprocess.run(["/proc/self/fd/%d" % fd], pass_fds=[fd], cwd=self.work,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=TIMEOUT)
        self.assertEqual(completed.returncode, 0)
        out = self.console(completed.stdout)
        self.assertIn("\r\n%s V" % os.path.basename(self.exe), out)
        self.assertIn('Logdatei: "%s"\r\n' % self.default_log(), out)
        self.assertNotIn("(deleted)", out)

    def test_help_request_shows_help_and_nothing_else(self):
        for args in (["/?"], ["*.txt", "/V", "/h", "/X"]):
            with self.subTest(args=args):
                result = self.run_program(args)
                self.assertEqual(result.returncode, 0)
                self.assert_help(self.after_banner(result))

    def test_unknown_switch_shows_help_and_names_it(self):
        for args, reported in ((["/x", "/?"], "/X"), (["dir/*.txt"], "/*.txt")):
            with self.subTest(args=args):
                result = self.run_program(args)
                self.assertEqual(result.returncode, 0)
                self.assert_help(self.after_banner(result),
                                 'Der Parameter "%s" existiert nicht!\r\n' % reported)
                # The beep never lands in redirected output.
                self.assertNotIn(b"\a", result.stdout)

    def test_log_path_with_delimiters(self):
        if self.windows:
            self.check_settings(["/E:c:\\temp\\x"], "*.txt", "c:\\temp\\x.log")
            return
        target = os.path.join(self.root, "out", "result.log")
        self.check_settings(["/E:" + target], "*.txt", target)
        self.check_settings(["/e:../out/r", "*.rtf"], "*.rtf", "../out/r.log")
        self.check_settings(["*.txt/E:" + target], "*.txt", target)
        barred = os.path.join(self.root, "pa|b.log")
        self.check_settings(["/E:" + barred], "*.txt", barred)
        # Only /E keeps its slashes: other switches still split.
        self.check_settings(["/F:tu/V"], "*.txt", self.program_path(self.default_log()),
                            "Text, Unicode", True)

    def test_beep_on_a_terminal_comes_before_the_help(self):
        if self.windows or not sys.platform.startswith("linux"):
            self.skipTest("the beep is a BEL on a POSIX terminal")
        import pty
        master, slave = pty.openpty()
        try:
            proc = subprocess.Popen([self.exe, "/x"], cwd=self.work, stdin=slave,
                                    stdout=slave, stderr=slave)
        finally:
            os.close(slave)
        data = b""
        try:
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # EIO: the program has closed the terminal
                    break
                if not chunk:
                    break
                data += chunk
        finally:
            os.close(master)
            proc.wait(timeout=TIMEOUT)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(data.count(b"\a"), 1)
        self.assertLess(data.index(b"\a"), data.index("Dieses Programm".encode()))
        self.assertIn('Der Parameter "/X" existiert nicht!'.encode(), data)
