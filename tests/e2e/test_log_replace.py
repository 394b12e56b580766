"""The result log on POSIX is replaced whole or not at all: a kill while it
is written, a failing write or close, a file-size limit, or a second run
writing the same log at the same time leave the whole old log or the whole
new one, and nothing of the program's own beside it. Writes through links,
keeps the old log's permissions, and refuses what it refused before."""
import os
import resource
import shutil
import signal
import socket
import stat
import subprocess
import time

from harness import ZsTestCase, dropped_privileges

LIMIT = 120  # seconds for any single run
MESSAGE = 'Die Logdatei "%s" konnte nicht gespeichert werden!'
OLD_SMALL = b"\xef\xbb\xbfText: \"/old/a.txt\"\r\n\r\nGefundene Dateien: 1  |  Fehler: 0\r\n"
OLD_LARGE = (b"\xef\xbb\xbf" + b"".join(b'Text: "/old/f%05d.txt"\r\n' % i for i in range(10000)) +
             b"\r\nGefundene Dateien: 10.000  |  Fehler: 0\r\n")


class LogBase(ZsTestCase):
    def setUp(self):
        super().setUp()
        if self.windows:
            self.skipTest("Windows creates the log anew in its place (CREATE_ALWAYS)")
        self.logs = os.path.join(self.root, "logs")
        os.mkdir(self.logs)
        self.log = os.path.join(self.logs, "result.log")

    def tree(self, name, count):
        work = os.path.join(self.root, name)
        for i in range(count):
            self.write("file-%05d.txt" % i, b"x", base=work)
        return work

    def run_to(self, log, work, env=None, prefix=(), preexec_fn=None):
        environment = dict(os.environ, LC_ALL="C.UTF-8")
        environment.pop("LANG", None)
        environment.update(env or {})
        return subprocess.run(list(prefix) + [self.exe, "/E:" + log], cwd=work, input=b"n",
                              stdout=subprocess.PIPE, env=environment, timeout=LIMIT,
                              preexec_fn=preexec_fn)

    def new_log(self, work):
        """The log a run in `work` writes when nothing goes wrong."""
        log = os.path.join(self.root, "reference-%s.log" % os.path.basename(work))
        self.assertEqual(self.run_to(log, work).returncode, 0)
        return self.read(log)

    def put_old(self, path, old):
        if os.path.lexists(path):
            os.remove(path)
        if old is not None:
            with open(path, "wb") as f:
                f.write(old)

    def assert_log(self, path, allowed):
        """The file at path is one of `allowed` (None: no file), and its
        directory holds nothing else."""
        data = self.read(path) if os.path.exists(path) else None
        if data not in allowed:
            self.fail("the log is none of those allowed: %s" % (
                "missing" if data is None else "%d bytes, ending %r" % (len(data), data[-60:])))
        directory = os.path.dirname(path)
        expected = [] if data is None else [os.path.basename(path)]
        self.assertEqual(sorted(os.listdir(directory)), expected)

    def entries(self):
        """Identity, type and size of each entry of the log's directory."""
        found = {}
        for entry in os.listdir(self.logs):
            st = os.lstat(os.path.join(self.logs, entry))
            found[entry] = (st.st_ino, st.st_mode, st.st_size)
        return found

    def assert_refused(self, completed, log):
        self.assertEqual(completed.returncode, 0)
        lines = self.console(completed.stdout).split("\r\n")
        self.assertEqual(lines[-2], MESSAGE % log)
        self.assertNotIn(b"(J/N)", completed.stdout)


class Interruptions(LogBase):
    def test_a_kill_while_writing_leaves_the_old_or_the_new_log(self):
        # SIGKILL cannot be held off, so only a file without a name leaves
        # nothing behind; a named one (where the file system has no unnamed
        # ones, or one cannot be named) is safe from the signals that can.
        ways = [("SIGKILL", signal.SIGKILL, {}),
                ("SIGTERM", signal.SIGTERM, {}),
                ("SIGTERM, a named file", signal.SIGTERM, {"no_tmpfile": 1}),
                ("SIGTERM, a file that cannot be named", signal.SIGTERM, {"no_link": 1})]
        for new_name, count in (("small", 3), ("large", 2000)):
            work = self.tree(new_name, count)
            new = self.new_log(work)
            for way, number, knobs in ways:
                for old_name, old in (("none", None), ("small", OLD_SMALL), ("large", OLD_LARGE)):
                    # Before the first byte, in the middle, after the last
                    # one, and never.
                    for point in (0, len(new) // 2, len(new), None):
                        with self.subTest(way, new=new_name, old=old_name, killed_after=point):
                            self.put_old(self.log, old)
                            killed = {} if point is None else {"kill_after": point}
                            env = self.faults(kill_signal=int(number), **knobs, **killed)
                            completed = self.run_to(self.log, work, env=env)
                            if point is None:
                                self.assertEqual(completed.returncode, 0)
                                self.assert_log(self.log, (new,))
                            else:
                                self.assertEqual(completed.returncode, -number)
                                self.assert_log(self.log, (old, new))

    def test_a_failing_write_or_close_keeps_the_old_log(self):
        work = self.tree("work", 2000)

        def file_size_limit():
            # As a shell starts a program: SIGXFSZ at its default.
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_FSIZE, (20000, 20000))

        cases = [
            ("write EIO", {"env": self.faults(write_errno=5)}),
            ("write ENOSPC", {"env": self.faults(write_errno=28)}),
            ("close EIO", {"env": self.faults(close_errno=5)}),
            ("file-size limit", {"preexec_fn": file_size_limit}),
        ]
        for name, how in cases:
            for old in (None, OLD_LARGE):
                with self.subTest(name, old=old is not None):
                    self.put_old(self.log, old)
                    completed = self.run_to(self.log, work, **how)
                    self.assert_refused(completed, self.log)
                    self.assert_log(self.log, (old,))

    def test_two_runs_writing_at_once_leave_one_whole_log(self):
        works = [self.tree("one", 2000), self.tree("two", 50)]
        logs = [self.new_log(work) for work in works]
        environment = dict(os.environ, LC_ALL="C.UTF-8", **self.faults(write_pause_ms=20))
        for old in (None, OLD_LARGE):
            with self.subTest(old=old is not None):
                self.put_old(self.log, old)
                runs = [subprocess.Popen([self.exe, "/E:" + self.log], cwd=work, env=environment,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
                        for work in works]
                for run in runs:
                    out, _ = run.communicate(timeout=LIMIT)
                    self.assertEqual(run.returncode, 0)
                    self.assertNotIn(b"konnte nicht gespeichert", out)
                self.assert_log(self.log, logs)


class PlaceAndPermissions(LogBase):
    def test_the_new_log_keeps_the_old_ones_permissions_and_owner(self):
        work = self.tree("work", 3)
        new = self.new_log(work)
        self.put_old(self.log, OLD_SMALL)
        os.chmod(self.log, 0o640)
        owner = (65534, 65534) if os.geteuid() == 0 else (os.getuid(), os.getgid())
        os.chown(self.log, *owner)
        self.assertEqual(self.run_to(self.log, work).returncode, 0)
        self.assert_log(self.log, (new,))
        st = os.stat(self.log)
        self.assertEqual(stat.S_IMODE(st.st_mode), 0o640)
        self.assertEqual((st.st_uid, st.st_gid), owner)

    def test_a_log_mounted_from_elsewhere_is_written_in_place(self):
        # A file mounted over the log's name (a bind mount, as containers
        # get their files) cannot be renamed over.
        if os.geteuid() != 0:
            self.skipTest("mounting needs root")
        work = self.tree("work", 3)
        new = self.new_log(work)
        source = os.path.join(self.root, "source.log")
        self.put_old(source, OLD_LARGE)
        self.put_old(self.log, b"")
        if subprocess.run(["mount", "--bind", source, self.log],
                          stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("no file can be mounted here")
        self.addCleanup(subprocess.run, ["umount", "-l", self.log])
        self.assertEqual(self.run_to(self.log, work).returncode, 0)
        self.assertEqual(self.read(source), new)

    def test_a_link_stays_a_link_and_its_target_is_replaced(self):
        work = self.tree("work", 3)
        new = self.new_log(work)
        elsewhere = os.path.join(self.root, "elsewhere")
        os.mkdir(elsewhere)
        target = os.path.join(elsewhere, "real.log")
        middle = os.path.join(elsewhere, "middle.log")
        cases = [
            # name, links from the log path on, whether the target exists
            ("relative", ["../elsewhere/real.log"], True),
            ("chain", [middle, "real.log"], True),
            ("dangling", ["../elsewhere/real.log"], False),
        ]
        for name, chain, exists in cases:
            with self.subTest(name):
                for path in (self.log, middle, target):
                    if os.path.lexists(path):
                        os.remove(path)
                os.symlink(chain[0], self.log)
                if len(chain) > 1:
                    os.symlink(chain[1], middle)
                if exists:
                    self.put_old(target, OLD_SMALL)
                    os.chmod(target, 0o604)
                self.assertEqual(self.run_to(self.log, work).returncode, 0)
                self.assertEqual(os.readlink(self.log), chain[0])
                self.assertEqual(self.read(target), new)
                if exists:
                    self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o604)
                self.assertEqual(sorted(os.listdir(self.logs)), ["result.log"])
                self.assertEqual(sorted(os.listdir(elsewhere)),
                                 sorted(["real.log"] + (["middle.log"] if len(chain) > 1 else [])))

    def test_what_cannot_be_replaced_is_refused_and_left_alone(self):
        work = self.tree("work", 3)

        def read_only():
            self.put_old(self.log, OLD_SMALL)
            os.chmod(self.log, 0o444)

        def link_to(path):
            return lambda: os.symlink(path, self.log)

        def fifo():
            os.mkfifo(self.log)

        def sock():
            server = socket.socket(socket.AF_UNIX)
            server.bind(self.log)
            self.addCleanup(server.close)

        def loop():
            os.symlink("loop.log", os.path.join(self.logs, "loop.log"))
            os.symlink("loop.log", self.log)

        def device_here():
            os.mknod(self.log, 0o666 | stat.S_IFCHR, os.makedev(1, 3))

        cases = [("directory", lambda: os.mkdir(self.log)), ("fifo", fifo), ("socket", sock),
                 ("read-only file", read_only),
                 ("link to a fifo", link_to(os.path.join(self.root, "fifo"))), ("link loop", loop)]
        os.mkfifo(os.path.join(self.root, "fifo"))
        device = os.path.join(self.root, "null")
        if os.geteuid() == 0:
            # A device of its own, so that a fault could do no harm elsewhere.
            os.mknod(device, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
            cases += [("device", device_here), ("link to a device", link_to(device))]
        for name, make in cases:
            with self.subTest(name):
                shutil.rmtree(self.logs)
                os.mkdir(self.logs)
                make()
                before = self.entries()
                self.assert_refused(self.run_to(self.log, work), self.log)
                self.assertEqual(self.entries(), before)
        if os.geteuid() == 0:
            self.assertTrue(stat.S_ISCHR(os.stat(device).st_mode))


class WithoutPrivileges(LogBase):
    """As an ordinary user (needs root to drop to nobody)."""

    def setUp(self):
        super().setUp()
        self.prefix = dropped_privileges()
        if not self.prefix:
            self.skipTest("needs root and setpriv to drop privileges")
        for path in (self.root, os.path.dirname(self.exe)):
            os.chmod(path, 0o755)
        self.work = self.tree("work", 2000)
        for path in (self.work, self.logs):
            os.chmod(path, 0o777)

    def test_a_log_the_user_may_not_write_is_refused_although_the_directory_is_writable(self):
        self.put_old(self.log, OLD_SMALL)
        os.chmod(self.log, 0o644)  # root's
        self.assert_refused(self.run_to(self.log, self.work, prefix=self.prefix), self.log)
        self.assert_log(self.log, (OLD_SMALL,))

    def test_a_writable_log_in_a_directory_that_is_not_is_written_in_place(self):
        # No file of its own can go beside it: the log is emptied and
        # written; a kill leaves a beginning of the new log, never the old
        # log's tail; a second run at the same time is refused.
        new = self.new_log(self.work)
        os.chmod(self.logs, 0o755)
        cases = [("whole", {}, (new,)),
                 ("killed", self.faults(kill_after=len(new) // 2), (new[:len(new) // 2],))]
        for name, env, allowed in cases:
            with self.subTest(name):
                self.put_old(self.log, OLD_LARGE)
                os.chmod(self.log, 0o666)
                inode = os.stat(self.log).st_ino
                self.run_to(self.log, self.work, env=env, prefix=self.prefix)
                self.assert_log(self.log, allowed)
                self.assertEqual(os.stat(self.log).st_ino, inode)
        with self.subTest("two at once"):
            # The second run starts once the first is writing.
            second = self.tree("two", 50)
            self.put_old(self.log, OLD_LARGE)
            os.chmod(self.log, 0o666)
            environment = dict(os.environ, LC_ALL="C.UTF-8", **self.faults(write_pause_ms=100))
            runs = []
            for work in (self.work, second):
                runs.append(subprocess.Popen(self.prefix + [self.exe, "/E:" + self.log], cwd=work,
                                             env=environment, stdin=subprocess.DEVNULL,
                                             stdout=subprocess.PIPE))
                deadline = time.monotonic() + LIMIT
                while self.read(self.log) == OLD_LARGE and time.monotonic() < deadline:
                    time.sleep(0.01)
            outputs = [run.communicate(timeout=LIMIT)[0] for run in runs]
            self.assertEqual([run.returncode for run in runs], [0, 0])
            self.assert_log(self.log, (new,))
            self.assertIn((MESSAGE % self.log).encode(), outputs[1])


class UnderWine(ZsTestCase):
    """The Windows build (under wine) replaces the log whole or not at all
    too: the new log goes into "<name>.zscheck-neu" beside it and takes its
    place when complete. Wine cannot show what ReplaceFileW keeps of an old
    log (its security and creation time), nor a folder that refuses new
    files (no ACLs)."""

    OLD = (b"".join(b'Text: "C:\\old\\f%05d.txt"\r\n' % i for i in range(200)) +
           b"\r\nGefundene Dateien: 200  |  Fehler: 0\r\n")

    def setUp(self):
        super().setUp()
        if not self.windows:
            self.skipTest("the POSIX log is tested above")
        self.logs = os.path.join(self.root, "logs")
        os.mkdir(self.logs)
        self.log = os.path.join(self.logs, "result.log")
        # A hundred long names make a log of about 20 KB.
        for i in range(100):
            self.write("%s-%03d.txt" % ("n" * 150, i), b"x")
        # The file-size limit must reach the program only: a wine server
        # started under it dies writing its own files. One that is running
        # already is kept; one started here ends half a minute after its last
        # client.
        subprocess.run(["wineserver", "-p30"], stderr=subprocess.DEVNULL)

    def run_to(self, log, preexec_fn=None):
        command = [shutil.which("wine") or "wine", self.exe, "/E:" + self.program_path(log)]
        return subprocess.run(command, cwd=self.work, input=b"n", stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=dict(os.environ, WINEDEBUG="-all"),
                              timeout=LIMIT, preexec_fn=preexec_fn)

    def put_old(self, old):
        if os.path.lexists(self.log):
            os.remove(self.log)
        if old is not None:
            with open(self.log, "wb") as f:
                f.write(old)

    def refused(self, completed):
        self.assertEqual(completed.returncode, 0)
        message = MESSAGE % self.program_path(self.log)
        self.assertIn(message.encode("cp1252"), completed.stdout)
        self.assertNotIn(b"(J/N)", completed.stdout)

    @staticmethod
    def file_size_limit(ending):
        def limit():
            # SIGXFSZ ignored: the write fails with EFBIG, which the program
            # sees; at its default, as a shell leaves it, the signal kills.
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL if ending else signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (2048, 2048))
        return limit

    def test_a_write_that_fails_keeps_the_old_log_and_leaves_nothing_beside_it(self):
        new = self.read(self.log) if self.run_to(self.log).returncode == 0 else None
        self.assertGreater(len(new), 4096)
        full = os.path.join(self.root, "full")
        ways = [("file-size limit", self.log, self.file_size_limit(False))]
        for way, log, preexec in ways + [("full file system", None, None)]:
            for old in (None, self.OLD):
                with self.subTest(way, old=old is not None):
                    if log is None:  # a file system of 8 KiB, the old log in it
                        if not os.path.ismount(full):
                            self.mount_tmpfs(full, "8k")
                        self.logs, self.log = full, os.path.join(full, "result.log")
                    self.put_old(old)
                    self.refused(self.run_to(self.log, preexec))
                    self.assertEqual(self.read(self.log) if old else None,
                                     old if old else None)
                    self.assertEqual(os.listdir(self.logs), ["result.log"] if old else [])

    def test_a_kill_while_writing_leaves_the_old_log_whole_and_one_file_at_most(self):
        self.put_old(self.OLD)
        completed = self.run_to(self.log, self.file_size_limit(True))
        self.assertEqual(completed.returncode, -signal.SIGXFSZ)
        self.assertEqual(self.read(self.log), self.OLD)
        left = sorted(os.listdir(self.logs))
        self.assertIn(left, (["result.log"], ["result.log", "result.log.zscheck-neu"]))
        # The next run writes over what the killed one left.
        self.assertEqual(self.run_to(self.log).returncode, 0)
        self.assertEqual(os.listdir(self.logs), ["result.log"])
        self.assertTrue(self.read(self.log).startswith(b'Text: "'))

    def test_what_windows_refuses_to_write_over_is_refused_and_left_alone(self):
        def read_only():
            self.put_old(self.OLD)
            os.chmod(self.log, 0o444)

        hidden = os.path.join(self.logs, ".hidden.log")  # wine shows dot files as hidden
        cases = [("directory", self.log, lambda: os.mkdir(self.log)),
                 ("read-only file", self.log, read_only),
                 ("hidden file", hidden, lambda: open(hidden, "wb").write(self.OLD))]
        for name, log, make in cases:
            with self.subTest(name):
                shutil.rmtree(self.logs)
                os.mkdir(self.logs)
                make()
                completed = self.run_to(log)
                self.assertEqual(completed.returncode, 0)
                self.assertIn((MESSAGE % self.program_path(log)).encode("cp1252"), completed.stdout)
                self.assertEqual(sorted(os.listdir(self.logs)), [os.path.basename(log)])
                if os.path.isfile(log):
                    self.assertEqual(self.read(log), self.OLD)
