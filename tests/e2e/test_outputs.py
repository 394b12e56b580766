"""The run's outputs: the result log, the JSON Lines (/J), standard output,
and how they keep apart from each other, from the list and from the files
checked."""
import json
import os
import shutil
import subprocess

from harness import TIMEOUT, ZsTestCase


class DefaultLog(ZsTestCase):
    def run_installed(self, env):
        """Runs the program as if installed in /opt (a tmpfs over /opt in a
        mount namespace of its own, so that the real /opt is never touched);
        gives the completed run."""
        if self.windows:
            self.skipTest("the log of an installed program is a POSIX matter")
        unshare = shutil.which("unshare")
        if not unshare or subprocess.run([unshare, "--mount", "true"],
                                         stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("no mount namespace can be made here")
        script = 'mount -t tmpfs none /opt && cp "$0" /opt/zscheck && exec /opt/zscheck "$@"'
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8"}
        environment.update(env)
        return subprocess.run([unshare, "--mount", "--propagation", "private", "sh", "-c", script,
                               self.exe], cwd=self.work, input=b"n", stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=environment, timeout=TIMEOUT)

    def test_an_installed_program_keeps_its_log_in_the_users_state_folder(self):
        self.write("a.txt", b"a")
        home = os.path.join(self.root, "home")
        state = os.path.join(self.root, "state")
        rows = [
            ("XDG_STATE_HOME", {"HOME": home, "XDG_STATE_HOME": state}, state),
            ("unset", {"HOME": home}, os.path.join(home, ".local", "state")),
            ("relative, so ignored", {"HOME": home, "XDG_STATE_HOME": "state"},
             os.path.join(home, ".local", "state")),
        ]
        for name, env, folder in rows:
            with self.subTest(name):
                shutil.rmtree(home, True)
                shutil.rmtree(state, True)
                log = os.path.join(folder, "zscheck", "zscheck.log")
                completed = self.run_installed(env)
                self.assertIn('Logdatei: "%s"\r\n' % log, self.console(completed.stdout))
                self.assertTrue(self.read(log).endswith(b"Gefundene Dateien: 1  |  Fehler: 0\r\n"))
                self.assertEqual(os.stat(os.path.dirname(log)).st_mode & 0o777, 0o700)


class Outputs(ZsTestCase):
    def encoding(self):
        return "cp1252" if self.windows else "utf-8"

    def records(self, data):
        return [json.loads(line) for line in data.decode("utf-8").splitlines()]

    def run_streams(self, args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, preexec_fn=None):
        """A POSIX run with the given standard streams; standard error
        apart."""
        env = dict(os.environ, LC_ALL="C.UTF-8")
        return subprocess.run([self.exe] + list(args), cwd=self.work, stdin=stdin, stdout=stdout,
                              stderr=subprocess.PIPE, env=env, timeout=TIMEOUT,
                              preexec_fn=preexec_fn)

    def assert_refused(self, text, first, second):
        self.assertTrue(text.endswith('\r\nDie Parameter "%s" und "%s" passen nicht zusammen!\r\n'
                                      % (first, second)), text[-300:])
        self.assertNotIn("Prüfe Dateien", text)

    def test_two_names_for_one_file_are_refused_before_anything_is_written(self):
        self.write("a.txt", b"a")
        rows = [
            ("log and JSON", ["/E:out.log", "/J:out.log"], "/E", "/J"),
            ("log without its extension", ["/E:out", "/J:out.log"], "/E", "/J"),
            ("list and JSON", ["/L:list.txt", "/J:list.txt"], "/L", "/J"),
            ("list and log", ["/L:list.log", "/E:list.log"], "/L", "/E"),
            ("log and report", ["/E:out.log", "/R:sarif:out.log"], "/E", "/R:sarif"),
            ("JSON and report", ["/J:out.log", "/R:gnu:out.log"], "/J", "/R:gnu"),
            ("two reports", ["/R:gnu:out.log", "/R:github:out.log"], "/R:gnu", "/R:github"),
            ("a path that goes up and down", ["/L:list.txt", "/E:..\\work\\list.txt"
                                              if self.windows else "/E:../work/list.txt"], "/L", "/E"),
        ]
        if self.windows:
            rows.append(("one name in two cases", ["/E:out.log", "/J:OUT.LOG"], "/E", "/J"))
        else:
            os.symlink("out.log", os.path.join(self.work, "alias.json"))  # dangling
            os.symlink("list.txt", os.path.join(self.work, "alias.txt"))
            rows += [
                ("JSON through a link to the log still to be made",
                 ["/E:out.log", "/J:alias.json"], "/E", "/J"),
                ("list through a link", ["/L:alias.txt", "/J:list.txt"], "/L", "/J"),
            ]
        for name, args, first, second in rows:
            with self.subTest(name):
                self.write("list.txt", b"a.txt\n")
                self.write("list.log", b"a.txt\n")
                result = self.run_program(args + ["/P"])
                self.assertEqual(result.returncode, 4)
                self.assert_refused(result.text(self.encoding()), first, second)
                self.assertFalse(os.path.exists(os.path.join(self.work, "out.log")))
                self.assertEqual(self.read(os.path.join(self.work, "list.txt")), b"a.txt\n")
                self.assertEqual(self.read(os.path.join(self.work, "list.log")), b"a.txt\n")
        # Files apart are no conflict, also where a link could have made one.
        result = self.run_program(["/L:list.txt", "/E:out.log", "/J:out.json", "/P"])
        self.assertEqual(result.returncode, 0)

    def test_standard_streams_count_as_the_files_they_are(self):
        if self.windows:
            self.skipTest("standard streams on files are tested on POSIX")
        self.write("a.txt", b"a")
        listing = self.write("list.log", b"a.txt\n")
        with open(listing, "rb") as stdin:
            completed = self.run_streams(["/L", "/E:list.log", "/P"], stdin=stdin)
        self.assertEqual(completed.returncode, 4)
        self.assert_refused(self.console(completed.stdout), "/L", "/E")
        self.assertEqual(self.read(listing), b"a.txt\n")
        with open(os.path.join(self.work, "out.log"), "wb") as stdout:
            completed = self.run_streams(["/J", "/E:out.log", "/P"], stdout=stdout)
        self.assertEqual(completed.returncode, 4)
        self.assert_refused(self.console(completed.stderr), "/E", "/J")
        # A terminal or pipe shared by the list and the JSON harms nothing.
        completed = self.run_streams(["/L", "/J", "/P"], stdin=subprocess.PIPE)
        self.assertEqual(completed.returncode, 0)

    def test_outputs_reached_by_another_path_are_passed_over(self):
        if self.windows:
            self.skipTest("links made on Linux; the wine row is the next test")
        self.write("a.json", b"{}")
        self.write("other.log", b"x")
        self.write("sub/r.log", b"old log\r\n")
        os.symlink("sub", os.path.join(self.work, "link"))
        os.link(os.path.join(self.work, "sub", "r.log"), os.path.join(self.work, "hard.log"))
        # The walk meets sub as link/ first and enters it once.
        result = self.run_program(["*.json", "/V", "/P:8", "/J:sub/out.json"])
        records = self.records(self.read(os.path.join(self.work, "sub", "out.json")))
        self.assertEqual([r["rel"]["text"] for r in records[:-1]], ["a.json"])
        self.assertEqual(result.returncode, 0)
        self.run_program(["*.log", "/V", "/P:8", "/E:sub/r.log"])
        log = self.read(os.path.join(self.work, "sub", "r.log")).decode("utf-8")
        self.assertIn('Text: "%s"' % os.path.join(self.work, "other.log"), log)
        self.assertIn("Gefundene Dateien: 1 ", log)

    def test_the_log_reached_through_a_link_is_passed_over_on_windows(self):
        if not self.windows:
            self.skipTest("the Windows build under wine")
        self.write("out.log", b"old log\r\n")
        self.write("other.log", b"x")
        os.symlink(".", os.path.join(self.work, "lnk"))
        result = self.run_program(["*.log", "/E:lnk\\out.log", "/P"])
        self.assertEqual(result.returncode, 0)
        log = self.read(os.path.join(self.work, "out.log")).decode("cp1252")
        self.assertIn('Text: "%s"' % self.program_path(os.path.join(self.work, "other.log")), log)
        self.assertIn("Gefundene Dateien: 1 ", log)

    def test_json_for_a_closed_standard_output_is_an_output_failure(self):
        if self.windows:
            self.skipTest("a closed standard stream is tested on POSIX")
        self.write("a.txt", b"a")
        for output in ("/J", "/R:sarif"):
            with self.subTest(output):
                completed = self.run_streams([output, "/P"], stdout=None,
                                             preexec_fn=lambda: os.close(1))
                self.assertEqual(completed.returncode, 4)
                err = self.console(completed.stderr)
                self.assertTrue(err.endswith("\r\nDie Standardausgabe ist geschlossen!\r\n"),
                                err[-200:])
                self.assertNotIn("Prüfe Dateien", err)

    def test_every_run_with_json_ends_it_with_a_summary(self):
        # A run refused on its command line or by its list: standard output
        # still ends with the summary and the exit status.
        for name, args in (("an unknown switch", ["/J", "/x", "/P"]),
                           ("an unreadable list", ["/J", "/L:missing.lst", "/P"])):
            with self.subTest(name):
                result = self.run_program(args)
                self.assertEqual(result.returncode, 4)
                summary, = self.records(result.stdout)
                self.assertEqual((summary["type"], summary["checked"], summary["exit"]),
                                 ("summary", 0, 4))
        # Without /P too, with its exit status.
        summary, = self.records(self.run_program(["/J", "/x"]).stdout)
        self.assertEqual(summary["exit"], 0)
        # Refused before the file was made: no file.
        self.assertEqual(self.run_program(["/J:out.json", "/x", "/P"]).returncode, 4)
        self.assertFalse(os.path.exists(os.path.join(self.work, "out.json")))

    def test_a_run_that_fails_ends_its_json_file_with_a_summary(self):
        out = os.path.join(self.work, "out.json")
        self.write("sub/a.txt", b"a")
        result = self.run_with_faults("enomem:dir", ["/V", "/J:out.json", "/P"])
        self.assertEqual(result.returncode, 4)
        self.assertIn("EOutOfMemory", result.text())
        records = self.records(self.read(out))
        self.assertEqual((records[-1]["type"], records[-1]["exit"]), ("summary", 4))

    def test_a_json_file_over_a_longer_old_one_holds_this_run_only(self):
        # The old content is emptied beside the scan; the records gathered
        # meanwhile (more than the 64 KiB written at a time) follow it. An
        # emptying that fails is the file's failure, and leaves the old
        # content whole.
        for k in range(300):
            self.write("f%03d.txt" % k, b"a")
        out = os.path.join(self.work, "out.json")
        self.assertEqual(self.run_program(["/J:out.json", "/P"]).returncode, 0)
        expected = self.read(out)
        self.assertGreater(len(expected), 64 * 1024)
        old = b"x" * (4 * len(expected))
        rows = [("at once", None), ("slowly", self.faults(truncate_pause_ms=300))]
        for name, env in rows:
            with self.subTest(name):
                with open(out, "wb") as stale:
                    stale.write(old)
                self.assertEqual(self.run_program(["/J:out.json", "/P"], env=env).returncode, 0)
                self.assertEqual(self.read(out), expected)
        with open(out, "wb") as stale:
            stale.write(old)
        result = self.run_program(["/J:out.json", "/P"], env=self.faults(fail_in="ftruncate:5"))
        self.assertEqual(result.returncode, 4)
        self.assertIn('Die Datei "out.json" konnte nicht geschrieben werden!', result.text())
        self.assertEqual(self.read(out), old)

    def test_json_goes_to_any_stream_and_standard_output_by_identity(self):
        if self.windows:
            self.skipTest("devices and FIFOs of POSIX")
        self.write("a.txt", b"a")
        dash = self.run_streams(["/J:-", "/P"])
        for name in ("/dev/stdout", "/proc/self/fd/1"):
            with self.subTest(name):
                completed = self.run_streams(["/J:" + name, "/P"])
                self.assertEqual((completed.stdout, completed.stderr), (dash.stdout, dash.stderr))
        # A report too.
        report = self.run_streams(["/R:github", "/P"])
        completed = self.run_streams(["/R:github:/dev/stdout", "/P"])
        self.assertEqual((completed.stdout, completed.stderr), (report.stdout, report.stderr))
        # Standard error and the null device take the JSON as streams; the
        # console stays on standard output.
        completed = self.run_streams(["/J:/dev/stderr", "/P"])
        self.assertEqual(completed.returncode, 0)
        self.assertEqual(completed.stderr, dash.stdout)
        self.assertEqual(completed.stdout, dash.stderr)
        self.assertEqual(self.run_streams(["/J:/dev/null", "/P"]).returncode, 0)
        # A FIFO: the run waits for its reader.
        fifo = os.path.join(self.root, "fifo")
        os.mkfifo(fifo)
        proc = subprocess.Popen([self.exe, "/J:" + fifo, "/P"], cwd=self.work,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                env=dict(os.environ, LC_ALL="C.UTF-8"))
        with open(fifo, "rb") as reader:
            data = reader.read()
        self.assertEqual(proc.wait(timeout=TIMEOUT), 0)
        self.assertEqual(data, dash.stdout)
        # A device that takes nothing: the message, exit status 4.
        completed = self.run_streams(["/J:/dev/full", "/P"])
        self.assertEqual(completed.returncode, 4)
        self.assertIn('Die Datei "/dev/full" konnte nicht geschrieben werden!',
                      self.console(completed.stdout))

    def test_a_stale_log_is_replaced_under_check_mode(self):
        self.write("a.txt", b"a")
        stale = self.write("stale.log", b"Unicode: \"old\"\r\n", base=self.root)
        result = self.run_program(["/P:8", "/F:u", "/E:" + self.program_path(stale)])
        self.assertEqual(result.returncode, 0)
        summary = "\r\nGefundene Dateien: 0  |  Fehler: 0\r\n".encode(self.encoding())
        self.assertEqual(self.read(stale), self.log_bom() + summary)
