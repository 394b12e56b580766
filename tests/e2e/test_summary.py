"""The end of a run: summary, result log file and the (J/N) question."""
import os
import stat
import time

from harness import ZsTestCase


class ResultLog(ZsTestCase):
    def expected_log(self, lines):
        text = "".join(line + "\r\n" for line in lines)
        return self.log_bom() + text.encode(self.ansi_encoding(), errors="surrogateescape")

    def path_in_work(self, name):
        return self.program_path(os.path.join(self.work, name))

    def test_listed_files_give_the_exact_log_and_the_question(self):
        self.write("a.txt", b"plain")
        self.write("b.txt", b"\xef\xbb\xbf{\\rtf1")
        self.write("c.txt", b"gr\xc3\xbc\xc3\x9fe")
        self.write("d.txt", b"\xff\xfeA\x00")
        self.write("e.txt", b"{\\rtf1")
        with open(self.default_log(), "wb") as f:
            f.write(b"x" * 10000)  # an old log is replaced, not appended to
        result = self.run_program(stdin=b"n")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(
            self.read(self.default_log()),
            self.expected_log([
                'Text: "%s"' % self.path_in_work("a.txt"),
                'UTF-8-BOM: "%s"' % self.path_in_work("b.txt"),
                'UTF-8: "%s"' % self.path_in_work("c.txt"),
                'Unicode: "%s"' % self.path_in_work("d.txt"),
                'RTF: "%s"' % self.path_in_work("e.txt"),
                "",
                "Gefundene Dateien: 5  |  Fehler: 0",
            ]),
        )
        tail = result.lines(self.ansi_encoding())[-5:]
        self.assertEqual(tail[0], "Prüfe Dateien...")
        self.assertEqual(tail[1], "")
        self.assertEqual(tail[2], "Gefundene Dateien: 5  |  Fehler: 0")
        # No window to draw over: the answer taken, then the line end.
        self.assertEqual(
            tail[3],
            'Soll die Logdatei "%s" geöffnet werden, (J/N)? N' % self.program_path(self.default_log()),
        )
        self.assertEqual(tail[4], "")

    def test_nothing_matched_gives_the_message_and_no_log(self):
        self.write("a.dat", b"x")
        result = self.run_program()
        self.assertEqual(result.returncode, 0)
        self.assertEqual(
            result.lines(self.ansi_encoding())[-4:],
            ["Prüfe Dateien...", "", "Es wurden keine entsprechenden Dateien gefunden!", ""],
        )
        self.assertFalse(os.path.exists(self.default_log()))

    def test_files_found_but_none_selected_give_zero_counts_and_no_log(self):
        self.write("a.txt", b"plain")
        self.write("b.txt", b"\xc3\xa4")
        result = self.run_program(["/F:R"])
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.lines(self.ansi_encoding())[-4:],
                         ["Prüfe Dateien...", "", "Gefundene Dateien: 0  |  Fehler: 0", ""])
        self.assertFalse(os.path.exists(self.default_log()))

    def test_every_answer_ends_the_line(self):
        self.write("a.txt", b"x")
        # The answer taken, once: "JN" and a J left by the end of the input
        # read as if J had been chosen.
        cases = [(b"n", "N"), (b"", "N"), (b"xn\r", "N"), (b"\x1b", "N"), (b"nnj\x1b", "N")]
        if not self.windows:  # Enter answers J, which would start a real editor under wine
            cases.append((b"\n", "J"))
        for stdin, shown in cases:
            with self.subTest(stdin=stdin):
                result = self.run_program(stdin=stdin)
                self.assertEqual(result.returncode, 0)
                last = result.lines(self.ansi_encoding())[-2:]
                self.assertTrue(last[0].endswith("(J/N)? " + shown), last)
                self.assertEqual(last[1], "")

    def test_a_log_that_cannot_be_written_gives_the_message(self):
        self.write("a.txt", b"x")
        log = self.default_log()
        message = 'Die Logdatei "%s" konnte nicht gespeichert werden!' % self.program_path(log)
        cases = [("directory", lambda: os.mkdir(log))]
        if not self.windows:
            cases.append(("fifo", lambda: os.mkfifo(log)))
            cases.append(("read-only file", lambda: (open(log, "wb").close(), os.chmod(log, 0o444))))
        for name, make in cases:
            with self.subTest(name):
                make()
                try:
                    result = self.run_program(stdin=b"j", timeout=30)
                    self.assertEqual(result.returncode, 0)
                    lines = result.lines(self.ansi_encoding())
                    self.assertEqual(lines[-2], message)
                    self.assertNotIn("(J/N)", result.text(self.ansi_encoding()))
                finally:
                    if os.path.isdir(log):
                        os.rmdir(log)
                    elif os.path.lexists(log):
                        os.chmod(log, 0o644)
                        os.remove(log)


class NamesInTheLog(ZsTestCase):
    def test_names_are_written_as_they_are_on_disk(self):
        if self.windows:
            self.skipTest("names with raw bytes and line feeds exist on POSIX only")
        work = os.fsencode(self.work)
        for name in (b"\xff\xfe-latin.txt", b"line\nfeed.txt", b"esc\x1b[31m.txt"):
            with open(os.path.join(work, name), "wb") as f:
                f.write(b"x")
        self.run_program(stdin=b"n")
        log = self.read(self.default_log())
        lines = log[3:].split(b"\r\n")
        self.assertEqual(lines[0], b'Text: "' + work + b'/esc?[31m.txt"')
        self.assertEqual(lines[1], b'Text: "' + work + b'/line?feed.txt"')
        self.assertEqual(lines[2], b'Text: "' + work + b'/\xff\xfe-latin.txt"')
        self.assertEqual(lines[3:], [b"", b"Gefundene Dateien: 3  |  Fehler: 0", b""])


class OpeningTheLog(ZsTestCase):
    """J opens the log through the desktop's opener; N and Esc open nothing."""

    def setUp(self):
        super().setUp()
        if self.windows:
            self.skipTest("no editor is started under wine; the launcher is tested over a fake there")
        self.fakebin = os.path.join(self.root, "fakebin")
        os.mkdir(self.fakebin)
        self.record = os.path.join(self.root, "opened")
        opener = os.path.join(self.fakebin, "xdg-open")
        with open(opener, "w") as f:
            f.write('#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done > "%s.tmp"\nmv "%s.tmp" "%s"\n'
                    % (self.record, self.record, self.record))
        os.chmod(opener, 0o755)
        self.write("a.txt", b"x")

    def run_answering(self, answer):
        env = {"PATH": self.fakebin + ":/usr/bin:/bin"}
        return self.run_program(stdin=answer, env=env)

    def test_j_and_enter_open_the_log(self):
        # A choice is confirmed with Enter; the end of the input alone is Esc.
        for answer in (b"j\n", b"J\r", b"\n"):
            with self.subTest(answer=answer):
                if os.path.exists(self.record):
                    os.remove(self.record)
                self.assertEqual(self.run_answering(answer).returncode, 0)
                for _ in range(100):  # the opener runs detached
                    if os.path.exists(self.record):
                        break
                    time.sleep(0.05)
                with open(self.record) as f:
                    self.assertEqual(f.read(), self.default_log() + "\n")

    def test_n_and_esc_open_nothing(self):
        for answer in (b"n\n", b"j", b"\x1b", b""):
            with self.subTest(answer=answer):
                self.assertEqual(self.run_answering(answer).returncode, 0)
                time.sleep(0.3)
                self.assertFalse(os.path.exists(self.record))
