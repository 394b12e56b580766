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
