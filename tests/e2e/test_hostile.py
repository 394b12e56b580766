"""Hostile file trees (POSIX): whatever is on disk, the run ends, says what it
saw, and changes nothing it examined. Each run has a time limit, so a hang
fails the test instead of blocking the suite."""
import hashlib
import os
import shutil
import socket
import subprocess
import threading
import time

from harness import ZsTestCase

LIMIT = 120  # seconds for any single run
SANITIZED = os.environ.get("ZSCHECK_SANITIZED") == "1"


def snapshot(root):
    """Size and checksum of every regular file below root (links not followed)."""
    result = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for name in filenames:
            path = os.path.join(dirpath, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            try:
                digest = hashlib.sha256()
                with open(path, "rb") as f:
                    for block in iter(lambda: f.read(1 << 20), b""):
                        digest.update(block)
                result[path] = (os.path.getsize(path), digest.hexdigest())
            except PermissionError:
                result[path] = (os.path.getsize(path), None)
    return result


class HostileTree(ZsTestCase):
    def setUp(self):
        super().setUp()
        if self.windows:
            self.skipTest("hostile trees are built from POSIX objects")

    def log_lines(self):
        data = self.read(self.default_log())
        self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
        lines = data[3:].split(b"\r\n")
        self.assertEqual(lines[-1], b"")  # every line ends with CR LF
        return lines[:-1]

    def listed(self):
        """{name relative to work: kind} of the file lines of the log."""
        out = {}
        prefix = os.fsencode(self.work) + b"/"
        for line in self.log_lines():
            if not line:
                break
            kind, _, quoted = line.partition(b": ")
            self.assertTrue(quoted.startswith(b'"' + prefix) and quoted.endswith(b'"'), line)
            out.setdefault(quoted[len(prefix) + 1:-1], []).append(kind.decode())
        return out

    def run_unchanged(self, args=(), **kw):
        """Runs and checks that nothing examined was changed."""
        before = snapshot(self.work)
        result = self.run_program(args, stdin=b"n", timeout=LIMIT, **kw)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(snapshot(self.work), before)
        return result

    def test_fifo_socket_and_devices_are_errors_and_never_block(self):
        os.mkfifo(os.path.join(self.work, "fifo.txt"))
        sock = socket.socket(socket.AF_UNIX)
        sock.bind(os.path.join(self.work, "socket.txt"))
        self.addCleanup(sock.close)
        os.symlink("/dev/zero", os.path.join(self.work, "zero.txt"))
        os.symlink("/dev/tty", os.path.join(self.work, "tty.txt"))
        os.symlink(os.path.join(self.work, "fifo.txt"), os.path.join(self.work, "fifolink.txt"))
        self.write("real.txt", b"x")
        self.run_unchanged()
        self.assertEqual(self.listed(), {
            b"fifo.txt": ["Fehler"], b"fifolink.txt": ["Fehler"], b"real.txt": ["Text"],
            b"socket.txt": ["Fehler"], b"tty.txt": ["Fehler"], b"zero.txt": ["Fehler"]})

    def test_dangling_links_and_links_to_directories(self):
        os.symlink("nowhere.txt", os.path.join(self.work, "dangling.txt"))
        os.mkdir(os.path.join(self.work, "dir"))
        self.write("dir/inner.txt", b"x")
        os.symlink("dir", os.path.join(self.work, "dirlink.txt"))
        os.symlink("self.txt", os.path.join(self.work, "self.txt"))  # a link to itself
        self.run_unchanged()
        # A link to a directory is no file for a file mask; without /V nothing
        # below the start directory is looked at.
        self.assertEqual(self.listed(), {b"dangling.txt": ["Fehler"], b"self.txt": ["Fehler"]})

    def test_sparse_files_at_the_size_limit(self):
        limit = 1 << 31
        for name, size in (("at-limit.txt", limit), ("below-limit.txt", limit - 1)):
            with open(os.path.join(self.work, name), "wb") as f:
                f.truncate(size)
        start = time.monotonic()
        peak_kib = self.peak_rss_kib()
        elapsed = time.monotonic() - start
        # 2 GiB minus one byte of zeros is read (ASCII: Text); 2 GiB is an
        # error decided from the size alone.
        self.assertEqual(self.listed(), {b"at-limit.txt": ["Fehler"], b"below-limit.txt": ["Text"]})
        if not SANITIZED:  # the sanitizers' shadow memory is no part of the program
            self.assertLess(peak_kib, 16 * 1024, "peak RSS %d KiB" % peak_kib)
        self.assertLess(elapsed, 60)

        # The file at the limit alone is never read: it is decided at once.
        os.remove(os.path.join(self.work, "below-limit.txt"))
        start = time.monotonic()
        self.peak_rss_kib()
        self.assertLess(time.monotonic() - start, 10)
        self.assertEqual(self.listed(), {b"at-limit.txt": ["Fehler"]})

    def peak_rss_kib(self):
        """Runs the program under GNU time, whose own small process forks it,
        so that the figure is the program's alone."""
        timer = shutil.which("time") or "/usr/bin/time"
        report = os.path.join(self.root, "rss")
        completed = subprocess.run([timer, "-f", "%M", "-o", report, self.exe], cwd=self.work,
                                   input=b"n", stdout=subprocess.DEVNULL, timeout=LIMIT,
                                   env={"LC_ALL": "C.UTF-8", "PATH": os.environ.get("PATH", "")})
        self.assertEqual(completed.returncode, 0)
        with open(report) as f:
            return int(f.read().split()[-1])

    def test_files_changing_during_the_scan(self):
        names = ["f%03d.txt" % i for i in range(300)]
        for name in names:
            self.write(name, b"a" * 200000)
        stop = threading.Event()

        def churn():
            i = 0
            while not stop.is_set():
                path = os.path.join(self.work, names[i % len(names)])
                with open(path, "r+b") as f:
                    if i % 2:
                        f.truncate(1000)
                    else:
                        f.seek(0, 2)
                        f.write(b"\xc3\xa4" * 1000)
                i += 1

        worker = threading.Thread(target=churn)
        worker.start()
        try:
            result = self.run_program(stdin=b"n", timeout=LIMIT)
        finally:
            stop.set()
            worker.join()
        self.assertEqual(result.returncode, 0)
        listed = self.listed()
        self.assertEqual(sorted(listed), sorted(n.encode() for n in names))
        for kinds in listed.values():
            self.assertEqual(len(kinds), 1)
            self.assertIn(kinds[0], ("Text", "UTF-8", "Fehler"))

    def test_a_directory_of_100000_entries(self):
        for i in range(100000):
            with open(os.path.join(self.work, "n%06d.txt" % i), "wb") as f:
                f.write(b"\xc3\xa4" if i % 10 == 0 else b"a")
        self.run_program(stdin=b"n", timeout=LIMIT)
        lines = self.log_lines()
        self.assertEqual(len(lines), 100000 + 2)
        self.assertEqual(lines[-1], b"Gefundene Dateien: 100.000  |  Fehler: 0")
        self.assertEqual(sum(1 for l in lines if l.startswith(b"UTF-8: ")), 10000)

    def test_odd_names(self):
        work = os.fsencode(self.work)
        names = [b"\xff\xfe-invalid.txt", b"cr\rlf\n.txt", b"esc\x1b[2J.txt", b"  leading.txt",
                 b"bar|bar.txt", b"*.txt", b"a?b.txt", b"quote\".txt"]
        for name in names:
            with open(os.path.join(work, name), "wb") as f:
                f.write(b"\xc3\xa4")
        self.run_unchanged()
        listed = self.listed()
        shown = {n.replace(b"\r", b"?").replace(b"\n", b"?").replace(b"\x1b", b"?") for n in names}
        self.assertEqual(set(listed), shown)
        self.assertTrue(all(kinds == ["UTF-8"] for kinds in listed.values()))

    def test_unreadable_files_as_an_ordinary_user(self):
        setpriv = shutil.which("setpriv")
        if os.geteuid() != 0 or not setpriv:
            self.skipTest("needs root and setpriv to drop privileges")
        probe = subprocess.run([setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "true"])
        if probe.returncode != 0:
            self.skipTest("privileges cannot be dropped here")
        for path in (self.root, self.work, os.path.dirname(self.exe)):
            os.chmod(path, 0o777)
        self.write("open.txt", b"x")
        self.write("closed.txt", b"x")
        os.chmod(os.path.join(self.work, "closed.txt"), 0)
        for name in ("open.txt",):
            os.chmod(os.path.join(self.work, name), 0o644)
        command = [setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", self.exe]
        completed = subprocess.run(command, cwd=self.work, input=b"n", stdout=subprocess.PIPE,
                                   timeout=LIMIT, env={"LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"})
        self.assertEqual(completed.returncode, 0)
        self.assertEqual(self.listed(), {b"closed.txt": ["Fehler"], b"open.txt": ["Text"]})
