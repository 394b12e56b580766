"""End-to-end harness: runs the built zscheck (natively, or the Windows build
under wine) in fixture directories and hands back what it wrote.

Every test gets a fresh temporary directory with a private copy of the
program in bin/, so that the default result log (beside the program) never
collides between tests. Run a module with:

    python3 -m unittest <module>     (ZSCHECK_EXE and ZSCHECK_WINE in the environment)
or through run_e2e.py, which CTest calls for both targets.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

EXE = os.environ.get("ZSCHECK_EXE", "")
# The console test program (tests/console_probe.cpp), when built.
PROBE = os.environ.get("ZSCHECK_PROBE", "")
WINE = os.environ.get("ZSCHECK_WINE", "") == "1"
# The file fault library (tests/preload/file_faults.cpp), when built.
PRELOAD = os.environ.get("ZSCHECK_PRELOAD", "")
# The walk fault library (tests/preload/walk_faults.cpp), when built.
WALK_FAULTS = os.environ.get("ZSCHECK_WALK_FAULTS", "")
TIMEOUT = float(os.environ.get("ZSCHECK_TIMEOUT", "60"))


def dropped_privileges():
    """The command prefix that runs a program as nobody, or None."""
    setpriv = shutil.which("setpriv")
    if os.geteuid() != 0 or not setpriv:
        return None
    prefix = [setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"]
    if subprocess.run(prefix + ["true"]).returncode != 0:
        return None
    return prefix


def console_text(data, windows=WINE, encoding="utf-8"):
    """Console output as text with CR LF line ends, the form in which the
    expectations of both targets are written. Windows ends console lines with
    CR LF; POSIX with LF alone, and its console text never holds a CR, which
    is checked here for every run that a test reads."""
    text = data.decode(encoding, errors="surrogateescape")
    if windows:
        return text
    if "\r" in text:
        raise AssertionError("a CR in POSIX console text: %r" % text[max(text.index("\r") - 60, 0):][:120])
    return text.replace("\n", "\r\n")


class Result:
    def __init__(self, returncode, stdout):
        self.returncode = returncode
        self.stdout = stdout  # bytes, exactly as written

    def text(self, encoding="utf-8"):
        """The console text, line ends as console_text gives them."""
        return console_text(self.stdout, WINE, encoding)

    def lines(self, encoding="utf-8"):
        """The output split at line ends; a final line without an end is kept."""
        return self.text(encoding).split("\r\n")


class ZsTestCase(unittest.TestCase):
    """A fixture directory (self.root) and a private program copy."""

    windows = WINE

    def setUp(self):
        if not EXE:
            self.skipTest("ZSCHECK_EXE is not set")
        self.root = tempfile.mkdtemp(prefix="zscheck-e2e-")
        self.addCleanup(shutil.rmtree, self.root, True)
        bindir = os.path.join(self.root, "bin")
        os.mkdir(bindir)
        self.exe = os.path.join(bindir, os.path.basename(EXE))
        shutil.copy2(EXE, self.exe)
        self.work = os.path.join(self.root, "work")
        os.mkdir(self.work)

    # -- paths -------------------------------------------------------------
    def program_path(self, path):
        """A path as the program sees it (wine maps / to Z:\\)."""
        if self.windows:
            return "Z:" + path.replace("/", "\\")
        return path

    def console(self, data, encoding="utf-8"):
        """Console output (bytes) as text with CR LF line ends."""
        return console_text(data, self.windows, encoding)

    def assert_console_line_ends(self, data):
        """Console bytes end every line as the target does: CR LF on
        Windows, LF alone on POSIX, where pipes, grep and diff would take a
        CR for part of the line."""
        if self.windows:
            self.assertNotIn(b"\n", data.replace(b"\r\n", b""))
        else:
            self.assertNotIn(b"\r", data)
            self.assertIn(b"\n", data)

    def delimiter(self):
        return "\\" if self.windows else "/"

    def ansi_encoding(self):
        """The codec of the ANSI code page the program writes in."""
        return "cp1252" if self.windows else "utf-8"

    def log_bom(self):
        return b"" if self.windows else b"\xef\xbb\xbf"

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def default_log(self):
        base, _ = os.path.splitext(self.exe)
        return base + ".log"

    # -- fixtures ------------------------------------------------------------
    def write(self, relative, data, base=None):
        path = os.path.join(base or self.work, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def mount_tmpfs(self, path, size="64k"):
        """A file system of its own at path, or the test is skipped."""
        os.makedirs(path, exist_ok=True)
        if os.geteuid() != 0 or subprocess.run(
                ["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", path],
                stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("no file system can be mounted here")
        self.addCleanup(subprocess.run, ["umount", "-l", path])

    def faults(self, **knobs):
        """Environment that preloads the file fault library with the given
        faults (kill_after=N for "kill_after:N", no_tmpfile=1, and so on;
        see file_faults.cpp)."""
        if self.windows or not PRELOAD:
            self.skipTest("the file fault library is not given (--preload)")
        # A sanitized program wants its runtime first; the library is not
        # sanitized and only passes calls on.
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        faults = ";".join("%s:%s" % (key, value) for key, value in knobs.items())
        return {"LD_PRELOAD": PRELOAD, "ASAN_OPTIONS": asan, "ZSCHECK_FAULTS": faults}

    # -- running -------------------------------------------------------------
    def run_program(self, args=(), cwd=None, stdin=b"", env=None, timeout=None):
        command = ([shutil.which("wine") or "wine"] if self.windows else []) + [self.exe] + list(args)
        environment = dict(os.environ)
        environment.setdefault("WINEDEBUG", "-all")
        if not self.windows:
            # A known codeset unless the test asks for another one.
            environment.pop("LANG", None)
            environment["LC_ALL"] = "C.UTF-8"
        if env:
            environment.update(env)
        completed = subprocess.run(
            command,
            cwd=cwd or self.work,
            input=stdin,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=environment,
            timeout=timeout or TIMEOUT,
        )
        return Result(completed.returncode, completed.stdout)

    def run_with_faults(self, faults, args=(), **kw):
        """Runs with the walk fault library preloaded; see walk_faults.cpp
        for what `faults` may hold."""
        if self.windows or not WALK_FAULTS:
            self.skipTest("the walk fault library is not given (--walk-faults)")
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        env = dict(kw.pop("env", None) or {})
        env.update({"LD_PRELOAD": WALK_FAULTS, "ZSCHECK_FAULTS": faults, "ASAN_OPTIONS": asan})
        return self.run_program(args, env=env, **kw)
