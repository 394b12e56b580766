"""Hostile file trees (POSIX): whatever is on disk, the run ends, says what it
saw, and changes nothing it examined. Each run has a time limit, so a hang
fails the test instead of blocking the suite."""
import hashlib
import os
import shlex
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


class HostileBase(ZsTestCase):
    """Fixture helpers; the tests are in the classes below."""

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


class HostileTree(HostileBase):
    """Trees of the start directory alone."""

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

    def test_sparse_files_of_any_size(self):
        # Files of 2 GiB and more were Fehler without being read, a result
        # that only came from holding a whole file in memory once.
        for name, size in (("below.txt", (1 << 31) - 1), ("at.txt", 1 << 31),
                           ("three.txt", 3 << 30)):
            with open(os.path.join(self.work, name), "wb") as f:
                f.truncate(size)
        with open(os.path.join(self.work, "three.txt"), "r+b") as f:
            f.seek((3 << 30) - 2)
            f.write(b"\xc3\xa4")  # the last character is what makes it UTF-8
        start = time.monotonic()
        peak_kib = self.peak_rss_kib()
        elapsed = time.monotonic() - start
        self.assertEqual(self.listed(), {b"below.txt": ["Text"], b"at.txt": ["Text"],
                                         b"three.txt": ["UTF-8"]})
        if not SANITIZED:  # the sanitizers' shadow memory is no part of the program
            self.assertLess(peak_kib, 16 * 1024, "peak RSS %d KiB" % peak_kib)
        self.assertLess(elapsed, LIMIT)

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
        self.run_unchanged()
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


class HostileWalk(HostileBase):
    """Trees walked with /V."""

    def test_link_loops_end_and_every_directory_is_entered_once(self):
        self.write("a/x.txt", b"x")
        self.write("b/y.txt", b"y")
        os.symlink("../b", os.path.join(self.work, "a", "to-b"))
        os.symlink("../a", os.path.join(self.work, "b", "to-a"))
        os.symlink(".", os.path.join(self.work, "here"))
        self.run_unchanged(["/V"])
        # The first path in walk order stands for a directory: "b" was
        # entered as a/to-b, and "here" is the start itself.
        self.assertEqual(self.listed(), {b"a/x.txt": ["Text"], b"a/to-b/y.txt": ["Text"]})

    def test_a_graph_of_directory_links_is_walked_once_per_directory(self):
        # 17 directories, each linking twice to the next: every path through
        # the graph would be 2^17 - 1 of them.
        levels = 17
        for i in range(levels):
            self.write("d%02d/f.txt" % i, b"f")
            if i + 1 < levels:
                for link in ("a", "b"):
                    os.symlink("../d%02d" % (i + 1), os.path.join(self.work, "d%02d" % i, link))
        self.run_unchanged(["/V"])
        listed = self.listed()
        self.assertEqual(len(listed), levels)
        self.assertEqual(sorted(listed), sorted(
            os.fsencode("d00/" + "a/" * i + "f.txt") for i in range(levels)))

    def test_sys_ends(self):
        if not os.path.isdir("/sys/devices"):
            self.skipTest("no /sys here")
        # Every process and device links back into the tree many times over.
        result = self.run_program(["*", "/V", "/E:" + os.path.join(self.root, "sys.log")],
                                  cwd="/sys", stdin=b"n", timeout=LIMIT)
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"Gefundene Dateien: ", result.stdout)

    def test_a_tree_deeper_than_the_path_limit(self):
        depth = 2000
        fd = os.open(self.work, os.O_RDONLY | os.O_DIRECTORY)
        try:
            for level in range(depth):
                if level % 100 == 0:
                    with open(os.open("x.txt", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd), "wb") as f:
                        f.write(b"x")
                os.mkdir("dd", dir_fd=fd)
                nxt = os.open("dd", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
                os.close(fd)
                fd = nxt
        finally:
            os.close(fd)
        # (No checksum walk here: it would have to recurse as deep as the tree.)
        result = self.run_program(["/V"], stdin=b"n", timeout=LIMIT)
        self.assertEqual(result.returncode, 0)
        listed = self.listed()
        # The walk opens each level relative to the one above, so the path
        # length limit does not end it; one descriptor per level does, at
        # the hard limit of open files.
        import resource
        hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
        reachable = [level for level in range(0, depth, 100) if level + 16 < hard]
        self.assertEqual(sorted(listed), sorted(
            os.fsencode("dd/" * level + "x.txt") for level in reachable))
        self.assertTrue(all(kinds == ["Text"] for kinds in listed.values()))
        self.assertGreater(max(len(path) for path in listed),
                           os.pathconf(self.work, "PC_PATH_MAX"))
        self.rmtree_deep(self.work)

    def rmtree_deep(self, top):
        """Cuts the chain into pieces of at most 400 levels, moved up to the
        top, so that removing them needs neither deep recursion nor more
        open descriptors than the process may hold."""
        topfd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
        start = top
        try:
            for piece in range(1000):
                fd = os.open(start, os.O_RDONLY | os.O_DIRECTORY)
                for _ in range(400):
                    try:
                        deeper = os.open("dd", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
                    except FileNotFoundError:
                        break
                    os.close(fd)
                    fd = deeper
                try:
                    os.rename("dd", "piece%d" % piece, src_dir_fd=fd, dst_dir_fd=topfd)
                    start = os.path.join(top, "piece%d" % piece)
                except FileNotFoundError:
                    break
                finally:
                    os.close(fd)
        finally:
            os.close(topfd)
        shutil.rmtree(top)
        os.mkdir(top)

    def test_unreadable_directories_are_passed_over(self):
        setpriv = shutil.which("setpriv")
        if os.geteuid() != 0 or not setpriv:
            self.skipTest("needs root and setpriv to drop privileges")
        for path in (self.root, self.work, os.path.dirname(self.exe)):
            os.chmod(path, 0o777)
        self.write("open/a.txt", b"a")
        self.write("closed/b.txt", b"b")
        self.write("nosearch/c.txt", b"c")
        for d in ("open", "closed", "nosearch"):
            os.chmod(os.path.join(self.work, d), 0o755)
        os.chmod(os.path.join(self.work, "open", "a.txt"), 0o644)
        os.chmod(os.path.join(self.work, "closed"), 0)         # cannot be listed
        os.chmod(os.path.join(self.work, "nosearch"), 0o644)   # listed, not entered
        command = [setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", self.exe, "/V"]
        completed = subprocess.run(command, cwd=self.work, input=b"n", stdout=subprocess.PIPE,
                                   timeout=LIMIT, env={"LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"})
        self.assertEqual(completed.returncode, 0)
        listed = self.listed()
        self.assertEqual(listed[b"open/a.txt"], ["Text"])
        self.assertNotIn(b"closed/b.txt", listed)
        self.assertIn(listed.get(b"nosearch/c.txt"), (None, ["Fehler"]))
        for d in ("closed", "nosearch"):
            os.chmod(os.path.join(self.work, d), 0o755)


    def test_an_ancestor_that_may_not_be_searched(self):
        setpriv = shutil.which("setpriv")
        if os.geteuid() != 0 or not setpriv:
            self.skipTest("needs root and setpriv to drop privileges")
        for path in (self.root, os.path.dirname(self.exe)):
            os.chmod(path, 0o777)
        # The start lies below a directory the user may not pass through; it
        # is reached only because the run is started there.
        outer = os.path.join(self.work, "outer")
        inner = os.path.join(outer, "inner")
        self.write("outer/inner/a.txt", b"a")
        self.write("outer/inner/sub/b.txt", "b\u00e4".encode())
        for path in (inner, os.path.join(inner, "sub")):
            os.chmod(path, 0o777)
        os.chmod(outer, 0o700)
        command = [setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", self.exe, "/V"]
        completed = subprocess.run(command, cwd=inner, input=b"n", stdout=subprocess.PIPE,
                                   timeout=LIMIT, env={"LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"})
        os.chmod(outer, 0o755)
        self.assertEqual(completed.returncode, 0)
        prefix = os.fsencode(inner) + b"/"
        self.assertEqual(self.log_lines()[:2], [b'Text: "' + prefix + b'a.txt"',
                                                 b'UTF-8: "' + prefix + b'sub/b.txt"'])


class HostileLogPath(HostileBase):
    """A result log that cannot be written: the message, exit code 0, no hang."""

    def run_with_log(self, log):
        self.write("a.txt", b"x")
        result = self.run_program(["/E:" + log], stdin=b"j\n", timeout=30)
        self.assertEqual(result.returncode, 0)
        text = result.text()
        self.assertIn('Die Logdatei "%s" konnte nicht gespeichert werden!' % log, text)
        self.assertNotIn("(J/N)", text)

    def test_fifo_directory_read_only_and_missing_directory(self):
        fifo = os.path.join(self.root, "fifo.log")
        os.mkfifo(fifo)
        self.run_with_log(fifo)
        directory = os.path.join(self.root, "dir.log")
        os.mkdir(directory)
        self.run_with_log(directory)
        readonly = os.path.join(self.root, "ro.log")
        with open(readonly, "wb") as f:
            f.write(b"keep")
        os.chmod(readonly, 0o444)
        self.run_with_log(readonly)
        with open(readonly, "rb") as f:
            self.assertEqual(f.read(), b"keep")
        self.run_with_log(os.path.join(self.root, "missing", "x.log"))

    def test_a_full_file_system(self):
        mount = os.path.join(self.root, "small")
        self.mount_tmpfs(mount, "16k")
        log = os.path.join(mount, "result.log")
        with open(log, "wb") as f:
            f.write(b"old log\r\n")
        with open(os.path.join(mount, "filler"), "wb") as f:
            try:
                f.write(b"\0" * (1 << 20))
            except OSError:
                pass
        for i in range(300):
            self.write("file-with-a-long-name-%04d.txt" % i, b"x")
        self.run_with_log(log)
        # The old log stays whole, and nothing else is left there.
        with open(log, "rb") as f:
            self.assertEqual(f.read(), b"old log\r\n")
        self.assertEqual(sorted(os.listdir(mount)), ["filler", "result.log"])


class HostileBothTargets(ZsTestCase):
    """What makes sense on Windows too: unwritable log paths and names that
    Windows allows, on both targets."""

    def run_with_log(self, log):
        result = self.run_program(["/E:" + self.program_path(log)], stdin=b"n", timeout=LIMIT)
        self.assertEqual(result.returncode, 0)
        text = result.text(self.ansi_encoding())
        self.assertIn('Die Logdatei "%s" konnte nicht gespeichert werden!' % self.program_path(log),
                      text)
        self.assertNotIn("(J/N)", text)

    def test_log_in_a_missing_directory_or_on_a_directory(self):
        self.write("a.txt", b"x")
        self.run_with_log(os.path.join(self.root, "missing", "x.log"))
        os.mkdir(os.path.join(self.root, "dir.log"))
        self.run_with_log(os.path.join(self.root, "dir.log"))

    def test_names_windows_allows_are_listed_once_each(self):
        names = ["  leading.txt", "semi;colon.txt", "\u00fcmlaut.txt", "dots...txt", "x.txt.txt"]
        for name in names:
            self.write(name, b"\xc3\xa4")
        self.run_program(stdin=b"n", timeout=LIMIT)
        log = self.read(self.default_log())[len(self.log_bom()):].decode(self.ansi_encoding())
        lines = log.split("\r\n")
        listed = sorted(line for line in lines if line.startswith("UTF-8: "))
        expected = sorted('UTF-8: "%s"' % self.program_path(os.path.join(self.work, n)) for n in names)
        self.assertEqual(listed, expected)
        self.assertIn("Gefundene Dateien: 5  |  Fehler: 0", lines)


class ClosedStreams(HostileBase):
    def test_closed_standard_streams_never_reach_the_log(self):
        self.write("a.txt", b"x")
        self.write("b.txt", b"\xc3\xa4")
        before = snapshot(self.work)
        # stdin and stdout closed by the caller: their numbers must not be
        # reused for the files read or for the log.
        completed = subprocess.run(
            "exec 0<&- 1>&-; exec " + shlex.quote(self.exe), shell=True, cwd=self.work,
            env={"LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"}, timeout=LIMIT)
        self.assertEqual(completed.returncode, 0)
        self.assertEqual(snapshot(self.work), before)
        self.assertEqual(self.listed(), {b"a.txt": ["Text"], b"b.txt": ["UTF-8"]})


class HostileFaults(HostileBase):
    """The system fails a call, or the tree changes at the worst moment."""

    def test_a_file_swapped_for_a_link_to_a_fifo_is_never_opened(self):
        fifo = os.path.join(self.root, "fifo")
        os.mkfifo(fifo)
        self.write("a.txt", b"a")
        # A writer waits until somebody opens the FIFO for reading.
        opened = []
        writer = threading.Thread(target=lambda: opened.append(os.open(fifo, os.O_WRONLY)))
        writer.start()
        result = self.run_with_faults("swap:a.txt:" + fifo, stdin=b"n", timeout=LIMIT)
        time.sleep(0.2)
        released = bool(opened)
        if not released:
            os.close(os.open(fifo, os.O_RDONLY | os.O_NONBLOCK))
        writer.join()
        for fd in opened:
            os.close(fd)
        self.assertEqual(result.returncode, 0)
        self.assertFalse(released, "the FIFO was opened")
        self.assertEqual(self.listed(), {b"a.txt": ["Fehler"]})

    def test_a_directory_swapped_for_a_link_is_not_entered(self):
        self.write("sub/x.txt", b"x")
        self.write("elsewhere/y.txt", b"y", base=self.root)
        result = self.run_with_faults("swap:sub:" + os.path.join(self.root, "elsewhere"),
                                      ["/V"], stdin=b"n", timeout=LIMIT)
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"Es wurden keine entsprechenden Dateien gefunden!", result.stdout)

    def test_memory_that_runs_out_in_the_system_ends_the_run(self):
        self.write("a.txt", b"a")
        for faults, env in (("enomem:dir", None),
                            ("enomem:newlocale:1", {"LC_ALL": "de_DE.ISO-8859-1"})):
            with self.subTest(faults=faults):
                result = self.run_with_faults(faults, ["/V"], stdin=b"n", env=env, timeout=LIMIT)
                self.assertEqual(result.returncode, 0)
                self.assertTrue(result.text().endswith(
                    "\r\nEOutOfMemory: Zu wenig Arbeitsspeicher\r\n"), result.stdout[-200:])
                self.assertFalse(os.path.exists(self.default_log()))

    def test_standard_output_that_takes_nothing_ends_the_run(self):
        self.write("a.txt", b"a")
        result = self.run_with_faults("write0", stdin=b"n", timeout=30)
        self.assertEqual(result.returncode, 0)

    def test_memory_that_runs_out_at_start_up_ends_the_run(self):
        if SANITIZED:
            self.skipTest("the sanitizer reserves more address space than the limit")
        import resource
        # 14 masks of 131,000 characters: converting them at start-up needs
        # more than what is left under these limits. The lowest is above what
        # the dynamic loader needs to map the program and the C library
        # (about 6.5 MB for this build), below which no code of it runs.
        args = ["%0131000d" % i for i in range(1, 15)]
        for limit in (7000000, 8000000, 9000000):
            with self.subTest(limit=limit):
                completed = subprocess.run(
                    [self.exe] + args, cwd=self.work, stdin=subprocess.DEVNULL,
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=LIMIT,
                    env={"LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"},
                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
                self.assertEqual(completed.returncode, 0, completed.stderr[-300:])
                self.assertTrue(self.console(completed.stdout).endswith(
                    "\r\nEOutOfMemory: Zu wenig Arbeitsspeicher\r\n"), completed.stdout[-200:])
