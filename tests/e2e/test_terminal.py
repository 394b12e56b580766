"""The console on a real terminal (a pseudo-terminal) and with redirected
standard streams (both targets). Key reading and the choice prompt are
driven through the console test program (console_probe), since a run of
zscheck reaches them only in some cases.

In a terminal: the texts arrive in the locale's codeset, Esc stops a scan
while a cursor key does not, and the terminal's settings are the same after
the program as before, however it ends. The Windows build runs there under
wine, which makes the terminal a Win32 console. Redirected: bytes in the
locale's codeset (the ANSI code page on Windows) with the target's line ends
(CR LF on Windows, LF on POSIX), no BEL, and no wait on a standard input
that has nothing to give.
"""
import codecs
import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

from harness import EXE, PROBE, TIMEOUT, WALK_FAULTS, WINE, ZsTestCase, console_text

UTF8 = {"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"}
LARGE_TREE_FILES = 20000
# Runs the program in a directory that is removed just before it starts.
REMOVED_CWD_RUN = 'cd "$1" && rmdir "$1" && exec "$2"'

# The least of a job-control shell: runs the program (argv[1]) as a job in
# the terminal's foreground; when the job stops, takes the terminal back,
# reports the terminal's local flags as the job left them ("STOPPED <n>"),
# and continues the job in the foreground. It restores nothing itself.
JOB_SHELL = r"""
import os, signal, sys, termios
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
try:
    # Both sides set the group, as shells do; this side is refused when
    # the child has already set it and gone on to exec.
    os.setpgid(pid, pid)
except PermissionError:
    pass
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if not os.WIFSTOPPED(status):
        sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)
    os.tcsetpgrp(0, os.getpgrp())
    os.write(1, b"STOPPED %d\n" % termios.tcgetattr(0)[3])
    os.tcsetpgrp(0, pid)
    os.killpg(pid, signal.SIGCONT)
"""


def _take_controlling_terminal():
    # Runs in the child after setsid(): the pseudo-terminal on fd 0 becomes
    # its controlling terminal, so that it is the terminal's foreground
    # process group as in a shell, and Ctrl+C reaches it as SIGINT.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Screen:
    """The least of a terminal's screen, enough to see where text lands:
    printable characters (UTF-8), CR, LF, BS, the cursor move ESC [ row ;
    column H and the position request ESC [6n. As terminals do, a character
    written into the last column leaves the cursor there with the wrap
    pending, and only the next character goes to the next line; the
    position is then reported as the last column."""

    def __init__(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.cells = [[" "] * columns for _ in range(rows)]
        self.x = self.y = 0  # 0-based
        self.wrap_pending = False
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.sequence = None  # the escape sequence being received

    def text(self, row):
        return "".join(self.cells[row])

    def feed(self, data):
        """Takes the program's output; the answers to its position requests."""
        answers = []
        for c in self.decoder.decode(data):
            if self.sequence is not None:
                self.sequence += c
                # ESC and one character, or ESC [ up to its final character.
                if self.sequence != "[" and (self.sequence[0] != "[" or "@" <= c <= "~"):
                    self._control(self.sequence, answers)
                    self.sequence = None
                continue
            if c == "\x1b":
                self.sequence = ""
            elif c == "\r":
                self.x, self.wrap_pending = 0, False
            elif c == "\n":
                self._next_line()
            elif c == "\b":
                self.x, self.wrap_pending = max(self.x - 1, 0), False
            elif c >= " ":
                if self.wrap_pending:
                    self.x = 0
                    self._next_line()
                self.cells[self.y][self.x] = c
                if self.x == self.columns - 1:
                    self.wrap_pending = True
                else:
                    self.x += 1
        return answers

    def _next_line(self):
        self.wrap_pending = False
        if self.y == self.rows - 1:
            self.cells = self.cells[1:] + [[" "] * self.columns]
        else:
            self.y += 1

    def _control(self, sequence, answers):
        if not sequence.startswith("["):
            return
        final, params = sequence[-1], sequence[1:-1]
        if final == "n" and params == "6":
            answers.append(b"\x1b[%d;%dR" % (self.y + 1, self.x + 1))
        elif final == "H":
            row, _, column = params.partition(";")
            self.y = min(int(row or 1), self.rows) - 1
            self.x = min(int(column or 1), self.columns) - 1
            self.wrap_pending = False


class Terminal:
    """The program running in a pseudo-terminal of 80 x 24 of its own.

    Everything the program writes is collected in self.output. A cursor
    position request (ESC [6n) is answered as a terminal would: with the
    position on the given Screen, else always with row 5, column 10.
    A variable given as None in `env` is removed.
    """

    def __init__(self, command, cwd, env=None, rows=24, screen=None):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, 80, 0, 0))
        self.before = self.stty()
        self.screen = screen
        environment = dict(os.environ)
        environment.update(UTF8)
        for name, value in (env or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        self.proc = subprocess.Popen(
            command,
            stdin=self.slave, stdout=self.slave, stderr=self.slave,
            cwd=cwd, env=environment,
            start_new_session=True, preexec_fn=_take_controlling_terminal)
        self.output = b""
        self.answered = 0  # cursor position requests
        self.question_answered = False

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)

    def stty(self):
        """The terminal's settings as `stty -g` prints them."""
        return subprocess.run(["stty", "-g"], stdin=self.slave, stdout=subprocess.PIPE,
                              check=True).stdout.strip()

    def lflags(self):
        return termios.tcgetattr(self.slave)[3]

    def send(self, data):
        os.write(self.master, data)

    def _pump(self, wait):
        """Reads what has arrived, waiting up to `wait` seconds for the first
        bytes; False when nothing came."""
        ready, _, _ = select.select([self.master], [], [], wait)
        if ready:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return False
            self.output += data
            if self.screen is not None:
                for answer in self.screen.feed(data):
                    self.send(answer)
                return True
            while self.output.count(b"\x1b[6n") > self.answered:
                self.answered += 1
                self.send(b"\x1b[5;10R")
        return bool(ready)

    def expect(self, text, count=1):
        """Reads until `text` (bytes) has arrived `count` times in all."""
        self._wait_for(lambda: self.output.count(text) >= count, text)

    def expect_match(self, pattern):
        """Reads until the regular expression (bytes) matches; the match."""
        self._wait_for(lambda: re.search(pattern, self.output), pattern)
        return re.search(pattern, self.output)

    def _wait_for(self, arrived, what):
        deadline = time.monotonic() + TIMEOUT
        while not arrived():
            if time.monotonic() > deadline:
                raise AssertionError("%r did not arrive; got %r" % (what, self.output[-300:]))
            if self.proc.poll() is not None and not self._pump(0.05):
                raise AssertionError("ended before %r; got %r" % (what, self.output[-300:]))
            self._pump(0.05)

    def finish(self, timeout=None):
        """Waits for the end, reading all output; the return code."""
        deadline = time.monotonic() + (timeout or TIMEOUT)
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                raise AssertionError("still running; last output %r" % self.output[-300:])
            self._pump(0.05)
            # The question after the summary, should one come: Esc opens nothing.
            if not self.question_answered and b"(J/N)? " in self.output:
                self.question_answered = True
                self.send(b"\x1b")
        while self._pump(0.05):
            pass
        return self.proc.returncode

    def lines(self):
        """The output as lines. Output processing turns each LF into CR LF,
        so the program's CR LF arrives as CR CR LF; CRs are dropped here."""
        return self.output.replace(b"\r", b"").decode("utf-8", "replace").split("\n")

    def files_found(self):
        """The count of the summary line, or 0 when the run reports that no
        file was found."""
        match = re.search(rb"Gefundene Dateien: ([\d.]+)", self.output)
        if match:
            return int(match.group(1).replace(b".", b""))
        if "Es wurden keine entsprechenden Dateien gefunden!".encode("utf-8") in self.output:
            return 0
        raise AssertionError("no summary; last output %r" % self.output[-300:])


def page_through(terminal, prompt, after_pause=None):
    """Presses a key at each pause of a run paused at its first prompt, until
    no further prompt comes; the number of pauses. `after_pause` runs after
    each further one (to wait until the key is read again)."""
    pauses = 1
    while True:
        terminal.send(b"x")
        try:
            terminal.expect(prompt, count=pauses + 1)
        except AssertionError:
            return pauses
        pauses += 1
        if after_pause:
            after_pause()


def make_large_tree(directory):
    for i in range(LARGE_TREE_FILES):
        with open(os.path.join(directory, "f%05d.txt" % i), "wb") as f:
            f.write(b"line %d\n" % i)


@unittest.skipIf(WINE, "a pseudo-terminal exists on POSIX only")
class TerminalRun(ZsTestCase):
    tree = None

    @classmethod
    def setUpClass(cls):
        if EXE:
            cls.tree = tempfile.mkdtemp(prefix="zscheck-e2e-tree-")
            make_large_tree(cls.tree)

    @classmethod
    def tearDownClass(cls):
        if cls.tree:
            shutil.rmtree(cls.tree, True)

    def start(self, cwd=None, **kwargs):
        terminal = Terminal(kwargs.pop("command", [self.exe]), cwd or self.work, **kwargs)
        self.addCleanup(terminal.close)
        return terminal

    @staticmethod
    def slowed():
        """The environment of a run over the large tree that still reads when
        a key arrives, however fast the machine: every file takes a
        millisecond to open (a sanitized build is slow enough without)."""
        if not WALK_FAULTS or os.environ.get("ZSCHECK_SANITIZED"):
            return {}
        return {"LD_PRELOAD": WALK_FAULTS, "ZSCHECK_FAULTS": "slowopen:1"}

    def start_scan(self):
        """A run over the large tree, in the middle of its scan."""
        terminal = self.start(self.tree, env=self.slowed())
        terminal.expect("Prüfe Dateien...".encode("utf-8"))
        return terminal

    def test_banner_and_progress_arrive_in_utf8(self):
        self.write("a.txt", b"x")
        terminal = self.start()
        self.assertEqual(terminal.finish(), 0)
        self.assertIn("Prüfe Dateien...".encode("utf-8"), terminal.output)
        lines = terminal.lines()
        self.assertEqual(lines[0], "")
        self.assertTrue(lines[1].startswith(os.path.basename(self.exe) + " V1.03 ("), lines[1])
        self.assertEqual(lines[4], "")
        self.assertEqual(terminal.stty(), terminal.before)

    def test_program_keys_the_terminal_while_it_runs(self):
        # Non-canonical input without echo, signal keys kept, while the scan
        # runs; the user's settings again afterwards.
        terminal = self.start_scan()
        flags = terminal.lflags()
        self.assertFalse(flags & (termios.ICANON | termios.ECHO))
        self.assertTrue(flags & termios.ISIG)
        terminal.finish()
        self.assertEqual(terminal.stty(), terminal.before)

    def test_escape_ends_the_scan_early(self):
        terminal = self.start_scan()
        terminal.send(b"\x1b")
        self.assertEqual(terminal.finish(), 0)
        found = terminal.files_found()
        self.assertLess(found, LARGE_TREE_FILES)
        self.assertEqual(terminal.stty(), terminal.before)
        # The abort is reported before the summary, on the console and in the log.
        abort = "Es wurde durch den Benutzer abgebrochen!"
        lines = [line.lstrip("\a") for line in terminal.lines()]  # a beep may lead a line
        at = lines.index(abort)
        self.assertTrue(lines[at + 1].startswith("Gefundene Dateien: ") or
                        lines[at + 1] == "Es wurden keine entsprechenden Dateien gefunden!", lines)
        if found:
            log = self.read(self.default_log())[3:].decode("utf-8").split("\r\n")
            self.assertEqual(len(log), found + 4)
            self.assertEqual(log[-4:-1], ["", abort, lines[at + 1]])

    def test_escape_ends_a_parallel_scan_with_a_prefix_of_the_full_log(self):
        # Every file handed to the readers before Esc is reported, none after:
        # the file lines are those a serial run gives, up to where it ended.
        def file_lines(log):
            if not os.path.exists(log):  # nothing listed yet: no log
                return []
            lines = self.read(log)[3:].split(b"\r\n")
            return lines[:lines.index(b"")]

        full_log = os.path.join(self.root, "full.log")
        full = subprocess.run([self.exe, "/T:1", "/E:" + full_log], cwd=self.tree,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              env=dict(os.environ, **UTF8), timeout=TIMEOUT)
        self.assertEqual(full.returncode, 0)
        log = os.path.join(self.root, "aborted.log")
        terminal = self.start(self.tree, command=[self.exe, "/T:4", "/E:" + log],
                              env=self.slowed())
        terminal.expect("Prüfe Dateien...".encode("utf-8"))
        time.sleep(0.05)  # some files are read by then
        terminal.send(b"\x1b")
        self.assertEqual(terminal.finish(), 0)
        aborted = file_lines(log)
        self.assertLess(len(aborted), LARGE_TREE_FILES)
        self.assertEqual(aborted, file_lines(full_log)[:len(aborted)])
        self.assertIn("Es wurde durch den Benutzer abgebrochen!".encode("utf-8"), terminal.output)

    def test_keys_do_nothing_in_check_mode(self):
        # A script's run reads no key: Esc does not end it, and no question
        # waits for J or N.
        terminal = self.start(self.tree, command=[self.exe, "/P"])
        terminal.expect("Prüfe Dateien...".encode("utf-8"))
        terminal.send(b"\x1bj\r\x1b")
        self.assertEqual(terminal.finish(), 0)
        self.assertEqual(terminal.files_found(), LARGE_TREE_FILES)
        self.assertNotIn(b"(J/N)", terminal.output)
        self.assertIn("Verstöße: 0  |  Exitcode: 0".encode("utf-8"), terminal.output)
        self.assertEqual(terminal.stty(), terminal.before)

    def test_cursor_and_function_keys_do_not_end_the_scan(self):
        terminal = self.start_scan()
        # Up (CSI and SS3 forms), F5 with a parameter, a Linux console F1.
        terminal.send(b"\x1b[A\x1bOA\x1b[15~\x1b[[A")
        self.assertEqual(terminal.finish(), 0)
        self.assertEqual(terminal.files_found(), LARGE_TREE_FILES)

    def test_ending_signals_give_the_terminal_back(self):
        def sent(number):
            return lambda t: t.proc.send_signal(number)

        cases = [
            ("Ctrl+C", signal.SIGINT, lambda t: t.send(b"\x03")),
            ("SIGTERM", signal.SIGTERM, sent(signal.SIGTERM)),
            ("SIGHUP", signal.SIGHUP, sent(signal.SIGHUP)),
            ("SIGUSR1", signal.SIGUSR1, sent(signal.SIGUSR1)),
            ("a real-time signal", signal.SIGRTMIN + 3, sent(signal.SIGRTMIN + 3)),
            # A fault's signal, the last act before dying of it.
            ("SIGSEGV", signal.SIGSEGV, sent(signal.SIGSEGV)),
        ]
        for name, number, deliver in cases:
            with self.subTest(name):
                # No core file; no sanitizer report in place of the handler.
                terminal = self.start(self.tree, command=["prlimit", "--core=0", self.exe],
                                      env={"ASAN_OPTIONS": "handle_segv=0"})
                terminal.expect("Prüfe Dateien...".encode("utf-8"))
                deliver(terminal)
                # Died by that very signal, after giving the terminal back.
                self.assertEqual(terminal.finish(), -number)
                self.assertEqual(terminal.stty(), terminal.before)

    def test_a_fault_gives_the_terminal_back_before_the_end(self):
        # A fault inside the write of the log: a store through a null
        # pointer, and a stack that overflows (the handler needs a stack of
        # its own for that one).
        for fault in ("null", "stack"):
            with self.subTest(fault):
                env = self.faults(write_fault=fault)
                env["ASAN_OPTIONS"] += ":handle_segv=0"
                terminal = self.start(self.tree, command=["prlimit", "--core=0", self.exe], env=env)
                self.assertEqual(terminal.finish(), -signal.SIGSEGV)
                self.assertEqual(terminal.stty(), terminal.before)

    def test_a_file_size_limit_gives_the_message_and_the_terminal_back(self):
        # The log of the large tree is far above the limit; SIGXFSZ at its
        # default, as a shell starts a program.
        log = os.path.join(self.root, "x.log")
        terminal = self.start(self.tree, command=[
            "prlimit", "--fsize=20000", "env", "--default-signal=XFSZ", self.exe, "/E:" + log])
        self.assertEqual(terminal.finish(), 0)
        self.assertIn(('Die Logdatei "%s" konnte nicht gespeichert werden!' % log).encode("utf-8"),
                      terminal.output)
        self.assertEqual(terminal.stty(), terminal.before)
        self.assertFalse(os.path.exists(log))

    def test_continued_program_takes_its_settings_again(self):
        # A shell restores its own settings while a job is stopped; on
        # continuing, the program must set non-canonical input again, or Esc
        # would wait for Enter.
        terminal = self.start_scan()
        terminal.proc.send_signal(signal.SIGSTOP)
        saved = termios.tcgetattr(terminal.slave)
        user = subprocess.run(["stty", terminal.before.decode()], stdin=terminal.slave)
        self.assertEqual(user.returncode, 0)
        terminal.proc.send_signal(signal.SIGCONT)
        deadline = time.monotonic() + 5
        while terminal.lflags() & termios.ICANON and time.monotonic() < deadline:
            terminal._pump(0.01)
        self.assertEqual(terminal.lflags(), saved[3])
        terminal.send(b"\x1b")
        self.assertEqual(terminal.finish(), 0)
        self.assertLess(terminal.files_found(), LARGE_TREE_FILES)
        self.assertEqual(terminal.stty(), terminal.before)

    def test_ctrl_z_gives_the_terminal_back_until_continued(self):
        terminal = self.start(self.tree, command=[sys.executable, "-c", JOB_SHELL, self.exe],
                              env=self.slowed())
        terminal.expect("Prüfe Dateien...".encode("utf-8"))
        terminal.send(b"\x1a")
        stopped = int(terminal.expect_match(rb"STOPPED (\d+)\r?\n").group(1))
        # While stopped: echo and line input as the user had them.
        self.assertTrue(stopped & termios.ECHO and stopped & termios.ICANON, stopped)
        # Continued: the program's settings again, so Esc arrives at once.
        deadline = time.monotonic() + 5
        while terminal.lflags() & termios.ICANON and time.monotonic() < deadline:
            terminal._pump(0.01)
        self.assertFalse(terminal.lflags() & (termios.ICANON | termios.ECHO))
        terminal.send(b"\x1b")
        self.assertEqual(terminal.finish(), 0)
        self.assertLess(terminal.files_found(), LARGE_TREE_FILES)
        self.assertEqual(terminal.stty(), terminal.before)

    def test_help_pauses_where_the_window_is_full(self):
        # 20 rows: the count reaches 18 with the line of /?, so the prompt
        # comes before it; every further page waits for a key of its own,
        # and no page holds more than the window shows.
        prompt = "Taste drücken zum Fortsetzen...".encode("utf-8")
        terminal = self.start(command=[self.exe, "/?"], rows=20)
        terminal.expect(prompt)
        time.sleep(0.3)
        self.assertNotIn(b"Zeigt diese Hilfe.", terminal.output)
        self.assertIsNone(terminal.proc.poll())  # waiting for the key
        pauses = page_through(terminal, prompt)
        self.assertEqual(terminal.finish(), 0)
        lines = terminal.lines()
        at = [i for i, line in enumerate(lines) if line.startswith("Taste dr")]
        self.assertEqual(len(at), pauses)
        self.assertGreaterEqual(pauses, 2)
        self.assertTrue(lines[at[0] + 1].startswith("/? oder /H  =  Zeigt diese Hilfe."), lines)
        for before, after in zip(at, at[1:] + [len(lines)]):
            self.assertLessEqual(after - before - 1, 17, lines[before:after])
        self.assertEqual(terminal.stty(), terminal.before)

    def slow_run(self, screen, *args):
        """A run whose every file takes a tenth of a second to open, as on a
        slow share; None where the fault library is not given."""
        if not WALK_FAULTS or os.environ.get("ZSCHECK_SANITIZED"):
            return None
        env = {"LD_PRELOAD": WALK_FAULTS, "ZSCHECK_FAULTS": "slowopen:100"}
        return self.start(command=[self.exe, "/T:1"] + list(args), screen=screen, env=env)

    def final_screen(self, terminal, screen):
        terminal.expect("(J/N)? ".encode("utf-8"))
        terminal.send(b"n")
        self.assertEqual(terminal.finish(), 0)
        return [screen.text(row) for row in range(screen.rows)]

    def test_a_long_scan_shows_its_progress_and_leaves_the_screen_as_it_was(self):
        # A folder name that would steer the terminal, and long enough to be
        # cut; the files take 4 seconds in all.
        folder = os.path.join(self.work, "x" * 70 + "\x1b[31m\u202e")
        os.makedirs(folder)
        for i in range(40):
            self.write(os.path.join(folder, "f%02d.txt" % i), b"x")
        # 24 rows: the note in the middle of the screen; 11 rows: on the last
        # row, so that the status line scrolls the screen.
        for rows in (24, 11):
            with self.subTest(rows=rows):
                screen = Screen(80, rows)
                terminal = self.slow_run(screen, "/V", "/E:" + os.path.join(self.root, "r.log"))
                if terminal is None:
                    self.skipTest("the walk fault library is not given")
                terminal._wait_for(lambda: any(screen.text(r).startswith("Geprüft: ")
                                               for r in range(rows)), "the status line")
                status = next(screen.text(r) for r in range(rows)
                              if screen.text(r).startswith("Geprüft: "))
                note = next(r for r in range(rows) if screen.text(r).startswith("Prüfe Dateien..."))
                self.assertTrue(screen.text(note + 1).startswith("Geprüft: "))
                self.assertIn("  |  Ordner: …", status)
                self.assertTrue(status.rstrip().endswith("x?[31m?/"), status)
                self.assertNotIn("\x1b", status)
                self.assertEqual(status[79], " ")  # never the last column
                slow = self.final_screen(terminal, screen)
                # The same run, too short for a status line.
                quick_screen = Screen(80, rows)
                quick = self.start(command=[self.exe, "/T:1", "/V", "/E:" + os.path.join(
                    self.root, "r.log")], screen=quick_screen)
                self.assertEqual(self.final_screen(quick, quick_screen), slow)
                self.assertNotIn(b"Gepr\xc3\xbcft: ", quick.output)

    def test_no_status_line_for_scripts(self):
        for i in range(30):
            self.write("f%02d.txt" % i, b"x")
        terminal = self.slow_run(Screen(80, 24), "/P")
        if terminal is None:
            self.skipTest("the walk fault library is not given")
        self.assertEqual(terminal.finish(), 0)
        self.assertNotIn("Geprüft: ".encode("utf-8"), terminal.output)

    def test_choice_is_drawn_where_it_shows_in_every_width(self):
        # The question ends two columns, one column and no column before the
        # end of its 80-column line. In the last case (a log name of 31
        # characters, 35 with ".log") the terminal holds the wrap pending and
        # reports the cursor in the last column, but draws the J at the start
        # of the next line; moved back to the reported place, the N used to
        # cover the question's last blank and leave that J standing.
        self.write("a.txt", b"x")
        for length in (29, 30, 31):
            with self.subTest(length=length):
                name = "l" * length
                question = 'Soll die Logdatei "%s.log" geöffnet werden, (J/N)? ' % name
                screen = Screen(80, 24)
                terminal = self.start(command=[self.exe, "/E:" + name], screen=screen)
                terminal.expect("(J/N)? ".encode("utf-8"))
                row = next(r for r in range(screen.rows)
                           if screen.text(r).startswith("Soll die Logdatei"))
                column, at = (len(question), row) if len(question) < 80 else (0, row + 1)

                def settled(choice):
                    while terminal._pump(0.3):
                        pass
                    return screen.cells[at][column] == choice

                terminal._wait_for(lambda: settled("J"), "the shown J")
                terminal.send(b"n")
                terminal._wait_for(lambda: settled("N"), "the N over the J")
                self.assertEqual((screen.x, screen.y), (column, at))  # the cursor on it
                # The question whole, the N in the first cell after it, and
                # nothing else on its line or the next.
                expected = (question + "N").ljust(160)
                self.assertEqual(screen.text(row) + screen.text(row + 1), expected)
                terminal.send(b"\x1b")
                self.assertEqual(terminal.finish(), 0)

    def test_escape_leaves_the_answer_taken_on_the_screen(self):
        # "(J/N)? J" stayed when Esc answered No, as if J had been chosen.
        self.write("a.txt", b"x")
        screen = Screen(80, 24)
        terminal = self.start(command=[self.exe, "/E:x"], screen=screen)  # the question on one row
        terminal.expect("(J/N)? ".encode("utf-8"))
        self.assertEqual(terminal.finish(), 0)  # answers Esc
        question = next(screen.text(r) for r in range(screen.rows)
                        if screen.text(r).startswith("Soll die Logdatei"))
        self.assertTrue(question.rstrip().endswith("(J/N)? N"), question)

    def test_beep_rings_in_the_terminal(self):
        # A failure the handler reports (here: the current directory is gone)
        # is announced by a beep, which a terminal receives as BEL.
        gone = os.path.join(self.root, "gone")
        os.mkdir(gone)
        terminal = self.start(command=["sh", "-c", REMOVED_CWD_RUN, "sh", gone, self.exe])
        self.assertEqual(terminal.finish(), 0)
        self.assertIn(b"\a", terminal.output)
        self.assertEqual(terminal.stty(), terminal.before)


@unittest.skipUnless(WINE, "the Windows build in a terminal runs under wine")
class WineTerminalRun(ZsTestCase):
    """The Windows build in a pseudo-terminal, which wine turns into a Win32
    console: ReadConsoleInputW gets key records from it while a read waits.
    Wine draws the screen with escape sequences of its own, so the texts are
    looked for without them. Never J or Enter here: the answer J would start
    a real editor.

    Esc during the scan is not tested here: wine hands the program no key
    while no read waits, so the poll between entries never sees one."""

    def start(self, *args, rows=24):
        command = [shutil.which("wine") or "wine", self.exe] + list(args)
        terminal = Terminal(command, self.work, rows=rows, env={"TERM": "xterm"})
        self.addCleanup(terminal.close)
        return terminal

    @staticmethod
    def wait_for_the_read(terminal):
        """Waits until wine reads the terminal: it switches the echo off
        when the first read starts. A key sent before would be echoed and
        held for a whole line by the terminal."""
        terminal._wait_for(lambda: not terminal.lflags() & termios.ECHO, "the first read")

    @staticmethod
    def visible(output):
        """What stays on the screen, without wine's cursor moves and erases."""
        return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x08|\r", b"", output).decode("utf-8", "replace")

    def test_help_pauses_where_the_window_is_full(self):
        prompt = "Taste drücken zum Fortsetzen...".encode("utf-8")
        terminal = self.start("/?", rows=20)
        terminal.expect(prompt)
        self.wait_for_the_read(terminal)
        time.sleep(0.5)
        terminal._pump(0.1)
        self.assertNotIn(b"Zeigt diese Hilfe.", terminal.output)
        self.assertIsNone(terminal.proc.poll())  # waiting for the key
        pauses = page_through(terminal, prompt, lambda: self.wait_for_the_read(terminal))
        self.assertEqual(terminal.finish(), 0)
        text = self.visible(terminal.output)
        self.assertEqual(text.count("Taste drücken zum Fortsetzen..."), pauses)
        self.assertGreaterEqual(pauses, 2)
        after = text.split("Taste drücken zum Fortsetzen...")[1]
        self.assertTrue(after.lstrip("\n").startswith("/? oder /H  =  Zeigt diese Hilfe."), after)

    def at_the_question(self):
        """A run at its question, the J shown and the keyboard read; and a
        function that gives what stands after the question."""
        self.write("a.txt", b"x")
        terminal = self.start()
        terminal.expect(b"(J/N)?")

        def shown_after_question():
            terminal._pump(0.5)
            return self.visible(terminal.output).rsplit("(J/N)?", 1)[1]

        terminal._wait_for(lambda: shown_after_question() == "J", "the shown J")
        self.wait_for_the_read(terminal)
        return terminal, shown_after_question

    def test_question_takes_n_ignores_other_keys_and_ends_on_esc(self):
        terminal, shown_after_question = self.at_the_question()
        # A cursor key and a key that is no choice change nothing.
        terminal.send(b"\x1b[A")
        terminal.send(b"x")
        self.assertEqual(shown_after_question(), "J")
        self.assertIsNone(terminal.proc.poll())
        terminal.send(b"n")
        terminal._wait_for(lambda: shown_after_question() == "JN", "the N")
        # Wine's terminal reader holds an ESC that ends what it read as the
        # start of a key sequence; a second ESC behind it hands the first on
        # as a key press with the character U+001B.
        terminal.send(b"\x1b\x1b")
        self.assertEqual(terminal.finish(), 0)
        self.assertTrue(shown_after_question().startswith("JN\n"))  # the line ended
        self.assertTrue(os.path.exists(self.default_log()))

    def test_escape_leaves_n_in_place_of_the_shown_j(self):
        terminal, shown_after_question = self.at_the_question()
        terminal.send(b"\x1b\x1b")  # see above
        self.assertEqual(terminal.finish(), 0)
        self.assertTrue(shown_after_question().startswith("JN\n"))  # the N drawn over the J

    def test_a_long_scan_shows_its_progress(self):
        # Sparse files of a gigabyte each, read whole one after the other:
        # seconds of reading with a poll between the files.
        for i in range(12):
            with open(os.path.join(self.work, "big%02d.txt" % i), "wb") as f:
                f.truncate(1 << 30)
        terminal = self.start("/T:1", "/E:" + self.program_path(os.path.join(self.root, "r.log")))
        terminal._wait_for(lambda: "Ordner: " in self.visible(terminal.output), "the status line")
        text = self.visible(terminal.output)
        status = text[text.index("Geprüft: "):].split("\n")[0]
        self.assertRegex(status, r"^Geprüft: \d+ Dateien  \|  Ordner: .*work\\$")
        self.assertLess(len(status.rstrip()), 80)
        terminal.proc.kill()


class RedirectedRun(ZsTestCase):
    def run_redirected(self, **kwargs):
        kwargs.setdefault("env", UTF8)
        return self.run_program(**kwargs)

    def place_program(self, directory_name):
        """Moves the program copy into a directory of the given name (bytes),
        so that its path, and with it the log path of the settings block,
        holds those characters."""
        directory = os.path.join(os.fsencode(self.root), directory_name)
        os.mkdir(directory)
        target = os.path.join(directory, os.fsencode(os.path.basename(self.exe)))
        shutil.move(os.fsencode(self.exe), target)
        self.exe = os.fsdecode(target)

    def test_output_in_the_codeset_with_its_line_ends_and_no_bel(self):
        self.write("grün.txt", b"x")
        out = self.run_redirected().stdout
        expected = "Prüfe Dateien...".encode("cp1252" if self.windows else "utf-8")
        self.assertIn(expected, out)
        self.assert_console_line_ends(out)
        self.assertNotIn(b"\a", out)

    def test_names_print_as_on_disk_in_utf8(self):
        if self.windows:
            self.skipTest("POSIX names are bytes; Windows names are UTF-16")
        # "ä€" in UTF-8, then a byte that is no UTF-8.
        self.place_program(b"bin-\xc3\xa4\xe2\x82\xac-\xff")
        out = self.run_redirected().stdout
        self.assertIn(b"/bin-\xc3\xa4\xe2\x82\xac-\xff/", out)

    def latin1_locales(self):
        """A directory for LOCPATH holding de_DE.ISO-8859-1."""
        if self.windows:
            self.skipTest("the locale's codeset is a POSIX matter")
        locales = tempfile.mkdtemp(prefix="zscheck-e2e-locale-")
        self.addCleanup(shutil.rmtree, locales, True)
        made = subprocess.run(
            ["localedef", "-f", "ISO-8859-1", "-i", "de_DE",
             os.path.join(locales, "de_DE.ISO-8859-1")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if made.returncode != 0:
            self.skipTest("no Latin-1 locale can be made here")
        return locales

    def test_latin1_locale_upper_cases_its_letters_in_arguments_and_names(self):
        env = {"LOCPATH": self.latin1_locales(), "LC_ALL": "de_DE.ISO-8859-1"}
        self.write(os.fsdecode(b"\xe4rger.txt"), b"x")
        # An unknown switch is named with its letter upper-cased: "/ä" as "/Ä".
        out = self.run_redirected(args=[os.fsdecode(b"/\xe4")], env=env).stdout
        self.assertIn(b'Der Parameter "/\xc4" existiert nicht!', out)
        # A mask matches without regard to case: "ÄRGER.TXT" finds "ärger.txt".
        out = self.run_redirected(args=[os.fsdecode(b"\xc4RGER.TXT")], env=env).stdout
        self.assertIn(b"Gefundene Dateien: 1 ", out)

    def test_latin1_locale_writes_latin1_with_question_marks(self):
        locales = self.latin1_locales()
        self.place_program(b"bin-\xc3\xa4\xe2\x82\xac-\xff")
        latin1 = "de_DE.ISO-8859-1"
        # Which variable names the codeset goes as in the C library: LC_ALL,
        # then LC_CTYPE, then LANG, an empty one counting as unset.
        cases = [
            ("LC_ALL", {"LC_ALL": latin1}, True),
            ("LC_CTYPE over LANG", {"LC_ALL": "", "LC_CTYPE": latin1, "LANG": "C.UTF-8"}, True),
            ("LANG under LC_CTYPE", {"LC_ALL": "", "LC_CTYPE": "C.UTF-8", "LANG": latin1}, False),
            ("LANG alone", {"LC_ALL": "", "LC_CTYPE": "", "LANG": latin1}, True),
            ("LC_ALL over all", {"LC_ALL": "C", "LC_CTYPE": latin1, "LANG": latin1}, False),
        ]
        for name, variables, is_latin1 in cases:
            with self.subTest(name):
                out = self.run_redirected(env=dict(variables, LOCPATH=locales)).stdout
                if not is_latin1:
                    self.assertIn("Prüfe Dateien...".encode("utf-8"), out)
                    continue
                self.assertIn(b"Pr\xfcfe Dateien...", out)
                # "ä" becomes its Latin-1 byte, "€" (not in Latin-1) one "?",
                # and the raw byte of the name stays itself.
                self.assertIn(b"/bin-\xe4?-\xff/", out)
                self.assert_console_line_ends(out)

    def test_no_bel_when_a_failure_beeps(self):
        if self.windows:
            self.skipTest("a removed current directory is a POSIX matter")
        gone = os.path.join(self.root, "gone")
        os.mkdir(gone)
        completed = subprocess.run(
            ["sh", "-c", REMOVED_CWD_RUN, "sh", gone, self.exe],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=TIMEOUT,
            env=dict(os.environ, **UTF8))
        self.assertEqual(completed.returncode, 0)
        self.assertIn(b"EOSError: ", completed.stdout)
        self.assertNotIn(b"\a", completed.stdout)

    def test_no_wait_on_standard_input_that_gives_nothing(self):
        # No file matches, so nothing is asked: the Esc poll alone must never
        # wait on standard input or take from it.
        command = ([shutil.which("wine") or "wine"] if self.windows else []) + [self.exe]
        read_end, write_end = os.pipe()  # a pipe whose writer stays, silent
        self.addCleanup(os.close, read_end)
        self.addCleanup(os.close, write_end)
        cases = [("/dev/null", command, subprocess.DEVNULL), ("an idle pipe", command, read_end)]
        if not self.windows:
            cases.append(("closed", ["sh", "-c", 'exec "$0" <&-', self.exe], None))
        for name, args, stdin in cases:
            with self.subTest(name):
                completed = subprocess.run(args, cwd=self.work, stdin=stdin,
                                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                           env=dict(os.environ, **UTF8), timeout=TIMEOUT)
                self.assertEqual(completed.returncode, 0)
                self.assertIn(b"Dateien...", completed.stdout)

    def test_piped_escape_is_no_key_press(self):
        # An Esc byte in piped input is not a keyboard: the scan runs to its
        # end.
        for i in range(3):
            self.write("f%d.txt" % i, b"x")
        result = self.run_redirected(stdin=b"\x1b\x1b\x1b")
        self.assertEqual(result.returncode, 0)
        match = re.search(rb"Gefundene Dateien: ([\d.]+)", result.stdout)
        self.assertIsNotNone(match)
        self.assertEqual(match.group(1), b"3")


class ProbeCase(unittest.TestCase):
    def setUp(self):
        if not PROBE:
            self.skipTest("the console test program is not given (--probe)")
        self.dir = tempfile.mkdtemp(prefix="zscheck-e2e-probe-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def probe(self, *args, stdin=b""):
        command = ([shutil.which("wine") or "wine"] if WINE else []) + [PROBE] + list(args)
        completed = subprocess.run(command, input=stdin, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, cwd=self.dir, timeout=TIMEOUT,
                                   env=dict(os.environ, **UTF8))
        self.assertEqual(completed.returncode, 0)
        # Bytes as they are, with the line ends of both targets as CR LF.
        return console_text(completed.stdout, WINE, "latin-1").encode("latin-1")


class ProbeRedirected(ProbeCase):
    def test_redirected_output_has_no_window(self):
        self.assertEqual(self.probe("window"), b"Fenster: 1 0 0\r\n")

    def test_keys_from_redirected_input_then_esc_at_its_end(self):
        text = "aü\r\n".encode("cp1252" if WINE else "utf-8")
        out = self.probe("keys", "6", stdin=text)
        codes = re.findall(rb"Taste: ([0-9A-F]{4})", out)
        self.assertEqual(codes, [b"0061", b"00FC", b"000D", b"000D", b"001B", b"001B"])

    def test_choice_from_redirected_input(self):
        # No window: the answer taken, once.
        self.assertEqual(self.probe("ask", stdin=b"n\r"), b"Frage? N\r\nAntwort: 004E\r\n")
        self.assertEqual(self.probe("ask", stdin=b"nj\r"), b"Frage? J\r\nAntwort: 004A\r\n")
        self.assertEqual(self.probe("ask", stdin=b""), b"Frage? N\r\nAntwort: 004E\r\n")


@unittest.skipIf(WINE, "a pseudo-terminal exists on POSIX only")
class ProbeInTerminal(ProbeCase):
    def start(self, *args):
        terminal = Terminal([PROBE] + list(args), self.dir)
        self.addCleanup(terminal.close)
        return terminal

    def test_window_is_the_terminal_size(self):
        terminal = self.start("window")
        self.assertEqual(terminal.finish(), 0)
        self.assertIn(b"Fenster: 0 80 24", terminal.output)

    def test_choice_is_shown_in_place_and_not_echoed(self):
        terminal = self.start("ask")
        # The position request was answered with row 5, column 10: the
        # choice is written there and the cursor goes back onto it.
        # The position is asked once before the J and once after it, to find
        # where it was drawn.
        terminal.expect(b"Frage? \x1b[6nJ\x1b[6n\x1b[5;10H")
        terminal.send(b"x")
        terminal.send(b"n")
        terminal.expect(b"J\x1b[6n\x1b[5;10HN\x1b[5;10H")
        terminal.send(b"\r")
        self.assertEqual(terminal.finish(), 0)
        self.assertIn(b"Antwort: 004E", terminal.output)
        self.assertNotIn(b"x", terminal.output)
        self.assertEqual(terminal.stty(), terminal.before)

    def test_no_position_request_to_a_dumb_or_unnamed_terminal(self):
        # Such a terminal never answers: asking cost two waits of 200 ms and
        # left "Frage? JN" on it. A backspace steps back onto the choice.
        for name, term in (("dumb", "dumb"), ("unset", None), ("empty", "")):
            with self.subTest(name):
                terminal = Terminal([PROBE, "ask"], self.dir, env={"TERM": term})
                self.addCleanup(terminal.close)
                terminal.expect(b"Frage? J\b")
                terminal.send(b"n")
                terminal.expect(b"Frage? J\bN\b")
                terminal.send(b"\r")
                self.assertEqual(terminal.finish(), 0)
                self.assertIn(b"Antwort: 004E", terminal.output)
                self.assertNotIn(b"\x1b", terminal.output)

    def test_kill_during_the_question_gives_the_terminal_back(self):
        terminal = self.start("ask")
        terminal.expect(b"J\x1b[6n\x1b[5;10H")
        self.assertFalse(terminal.lflags() & termios.ECHO)
        terminal.proc.send_signal(signal.SIGTERM)
        self.assertEqual(terminal.finish(), -signal.SIGTERM)
        self.assertEqual(terminal.stty(), terminal.before)

    def test_keys_from_the_terminal(self):
        terminal = self.start("keys", "5")
        steps = [
            ("ü".encode("utf-8"), b"00FC"),
            (b"\x1b[Ax", b"0078"),  # the cursor key gives no character
            (b"\r", b"000D"),
            (b"\n", b"000D"),
            (b"\x1b", b"001B"),  # a lone Esc, decided after the short wait
        ]
        for count, (keys, code) in enumerate(steps, 1):
            terminal.send(keys)
            terminal.expect(b"Taste: ", count)
            self.assertEqual(re.findall(rb"Taste: (\w+)", terminal.output)[-1], code, keys)
        self.assertEqual(terminal.finish(), 0)
        self.assertEqual(re.findall(rb"Taste: (\w+)", terminal.output), [c for _, c in steps])
