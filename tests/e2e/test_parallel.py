"""Parallel reading (/T): whatever the number of readers, the log, the
console and the JSON are byte for byte those of a serial run, on quiet and
on hostile trees; a run ended by Esc reports a prefix of the full run."""
import os
import socket
import subprocess
import threading
import time

from harness import ZsTestCase

SANITIZED = os.environ.get("ZSCHECK_SANITIZED") == "1"
READERS = (2, 3, 64, None)


class Parallel(ZsTestCase):
    def run_with(self, readers, args, cwd=None):
        """A run with /T:readers (None: without /T); its log and console."""
        log = os.path.join(self.root, "t%s.log" % readers)
        switches = ["/T:%d" % readers] if readers else []
        result = self.run_program(list(args) + switches + ["/E:" + self.program_path(log)],
                                  cwd=cwd, stdin=b"n")
        self.assertEqual(result.returncode, 0)
        # The console names the log; that name differs between the runs.
        console = result.stdout.replace(self.program_path(log).encode(self.encoding()), b"LOG")
        return self.read(log) if os.path.exists(log) else b"", console

    def encoding(self):
        return "cp1252" if self.windows else "utf-8"

    def assert_same_as_serial(self, args, cwd=None):
        serial = self.run_with(1, args, cwd)
        for readers in READERS:
            with self.subTest(readers=readers):
                self.assertEqual(self.run_with(readers, args, cwd), serial)
        return serial

    def test_a_tree_of_every_kind(self):
        contents = [b"plain\n", "M\u00fcller".encode("cp1252"), "\u00e4".encode("utf-8"),
                    b"\xef\xbb\xbfx", b"\xff\xfex\x00", b"{\\rtf1}", b""]
        for d in range(12):
            for f in range(40):
                self.write("d%02d/s%d/f%03d.txt" % (d, d % 3, f), contents[(d * 7 + f) % len(contents)])
        log, _ = self.assert_same_as_serial(["*", "/V"])
        self.assertEqual(log.count(b"\r\n"), 12 * 40 + 2)

    def test_hostile_trees(self):
        if self.windows:
            self.skipTest("FIFOs, sockets and links are made on POSIX")
        self.write("a/plain.txt", b"x")
        self.write("a/utf8.txt", "\u00e4".encode("utf-8"))
        os.mkfifo(os.path.join(self.work, "a", "fifo.txt"))
        sock = socket.socket(socket.AF_UNIX)
        sock.bind(os.path.join(self.work, "a", "socket.txt"))
        self.addCleanup(sock.close)
        os.symlink("/dev/zero", os.path.join(self.work, "a", "zero.txt"))
        os.symlink("nowhere", os.path.join(self.work, "a", "dangling.txt"))
        os.symlink("plain.txt", os.path.join(self.work, "a", "link.txt"))
        os.symlink("..", os.path.join(self.work, "a", "up"))
        os.symlink("a", os.path.join(self.work, "b"))  # entered once, as a
        # A file that grows while the runs go on: its size is taken once,
        # and what is added later is not read.
        growing = self.write("a/growing.txt", b"start\n")
        stop = threading.Event()

        def grow():
            with open(growing, "ab") as f:
                while not stop.is_set():
                    f.write(b"more\n")
                    f.flush()
                    time.sleep(0.001)

        writer = threading.Thread(target=grow)
        writer.start()
        try:
            log, console = self.assert_same_as_serial(["*", "/V"])
        finally:
            stop.set()
            writer.join()
        self.assertIn(b'Fehler: "' + os.fsencode(self.work) + b'/a/fifo.txt"', log)
        self.assertIn(b"Gefundene Dateien: 8  |  Fehler: 4", console)

    def test_large_files_in_ranges(self):
        # Larger than the size from which several readers share a file, with
        # multi-byte characters across many range boundaries, and in one
        # file a byte that is not UTF-8 deep inside, after another broken
        # range would have been found first by a faster reader.
        chunk = ("abc\u00e4\u20ac\U0001f600" * 5000 + "\n").encode("utf-8")
        body = chunk * (24 * 1024 * 1024 // len(chunk))
        self.write("big.txt", body)
        broken = bytearray(body)
        broken[13 * 1024 * 1024 + 5] = 0xFF
        broken[20 * 1024 * 1024] = 0xFE
        self.write("broken.txt", bytes(broken))
        self.write("ascii.txt", b"a" * (10 * 1024 * 1024) + b"\n")
        args = ["*.txt", "/J:" + self.program_path(os.path.join(self.root, "out.jsonl"))]
        serial = self.run_with(1, args)
        json_serial = self.read(os.path.join(self.root, "out.jsonl"))
        for readers in READERS:
            with self.subTest(readers=readers):
                self.assertEqual(self.run_with(readers, args), serial)
                self.assertEqual(self.read(os.path.join(self.root, "out.jsonl")), json_serial)
        # The broken byte is the third of a four-byte character, whose lead
        # two bytes before it is where the scan stops.
        self.assertIn(b'"first_invalid":%d' % (13 * 1024 * 1024 + 3), json_serial)

    def test_an_output_that_fails_mid_scan_ends_the_run(self):
        # Standard output closed by its reader while files are still read and
        # reported: the run ends with the output's failure, as a serial one
        # does, whichever thread wrote the record that failed, and never hangs.
        if self.windows:
            self.skipTest("a pipe closed by its reader is tested on POSIX")
        for d in range(10):
            for f in range(300):
                self.write("d%d/f%03d.txt" % (d, f), b"plain\n")
        env = dict(os.environ, LC_ALL="C.UTF-8")
        env.pop("LANG", None)
        for readers in (1,) + READERS:
            with self.subTest(readers=readers):
                switches = ["/T:%d" % readers] if readers else []
                run = subprocess.Popen([self.exe, "/V", "/J:-", "/P"] + switches, cwd=self.work,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, env=env)
                self.assertTrue(run.stdout.read(4096).startswith(b'{"type":"file"'))
                run.stdout.close()
                _, err = run.communicate(timeout=120)
                self.assertEqual(run.returncode, 4)
                self.assertTrue(err.endswith(
                    "EInOutError: Die Ausgabe kann nicht geschrieben werden.\n".encode()), err[-200:])

    def test_no_thread_to_spare(self):
        # At the process's limit of threads: the files no reader can take are
        # read on the walk's thread, and reported there where the reporter
        # cannot start, with the serial run's results.
        if self.windows:
            self.skipTest("the walk fault library is preloaded on POSIX")
        contents = [b"plain\n", "M\u00fcller".encode("cp1252"), "\u00e4".encode("utf-8")]
        for f in range(300):
            self.write("d%d/f%03d.txt" % (f % 3, f), contents[f % 3])
        # Large enough for ranges, which no helper may share.
        large = bytearray(("abc\u00e4\u20ac\n" * (1 << 20)).encode("utf-8"))
        large[6 << 20] = 0xFF
        self.write("d1/large.txt", bytes(large))
        out = os.path.join(self.root, "out.jsonl")
        args = ["/V", "/P:8", "/J:" + out]
        serial = self.run_program(args + ["/T:1"])
        self.assertEqual(serial.returncode, 1)
        json_serial = self.read(out)
        # From the first thread on (no reader), from the third (two readers,
        # no reporter), from the fifth (four readers, no reporter); a new
        # JSON file each time, which needs no thread to empty it.
        for readers, first_refused in ((2, 1), (2, 3), (4, 5), (None, 1)):
            with self.subTest(readers=readers, first_refused=first_refused):
                switches = ["/T:%d" % readers] if readers else []
                if os.path.exists(out):
                    os.remove(out)
                result = self.run_with_faults("nothread:%d" % first_refused, args + switches)
                self.assertEqual((result.returncode, result.stdout), (1, serial.stdout))
                self.assertEqual(self.read(out), json_serial)

    def test_usr_share(self):
        if self.windows or SANITIZED or not os.path.isdir("/usr/share"):
            self.skipTest("a large real tree, natively")
        serial = self.run_with(1, ["*", "/V"], cwd="/usr/share")
        self.assertEqual(self.run_with(None, ["*", "/V"], cwd="/usr/share"), serial)
        self.assertGreater(serial[0].count(b"\r\n"), 1000)
