"""The conversion to UTF-8 (/K, /W, /C), file by file: what each kind
becomes or why it is refused, that the characters stay (compared by code
point), that mode, owner, group, extended attributes and ACLs stay and the
modification time moves, that a dry run and a second run change nothing;
and that a kill, a failing step, a file-size limit or a full disk at any
moment leaves each file old or new, with at most one file of the
conversion's own beside it, which the next run reports."""
import json
import os
import shutil
import signal
import subprocess
import time

from harness import ZsTestCase, dropped_privileges

LIMIT = 120  # seconds for any single run
LEFTOVER = "Rest einer abgebrochenen Konvertierung"


def utf16(text, order="le", mark=True):
    bom = {"le": b"\xff\xfe", "be": b"\xfe\xff"}[order] if mark else b""
    return bom + text.encode("utf-16-" + order, "surrogatepass")


LATIN = "Grüße aus Köln – „Zitat“ für 5 € …\r\nÜbergrößenträger\r\n"
RUSSIAN = "Привет, мир! Это проверка текста на русском языке, и он длинный.\n"
GERMAN_850 = "Übergrößenträger für Österreich, Äpfel und Öl müssen geprüft werden.\n"


def is_leftover(name):
    parts = name.rsplit(".", 2)
    return (name.startswith(".") and name.endswith(".zscheck-tmp") and len(parts) == 3 and
            len(parts[1]) == 8 and all(c in "0123456789abcdef" for c in parts[1]))


class Run:
    """A run with its JSON Lines on standard output (never a file, which the
    faults would hit too) and the console on standard error."""

    def __init__(self, completed):
        self.returncode = completed.returncode
        self.text = completed.stderr.decode("utf-8", "surrogateescape")
        # LF on Linux; CR LF where the console keeps the Windows line ends.
        self.lines = self.text.replace("\r\n", "\n").split("\n")
        self.records = {}
        self.summary = None
        for line in completed.stdout.decode("utf-8").splitlines():
            record = json.loads(line)
            if record["type"] == "file":
                self.records[record["rel"]["text"]] = record
            else:
                self.summary = record


class ConversionBase(ZsTestCase):
    def setUp(self):
        super().setUp()
        if self.windows:
            self.skipTest("the Linux side of the conversion; WindowsConversion below")

    def zs(self, args, env=None, prefix=(), cwd=None):
        environment = dict(os.environ, LC_ALL="C.UTF-8")
        environment.pop("LANG", None)
        environment.update(env or {})
        completed = subprocess.run(list(prefix) + [self.exe] + list(args) + ["/J:-"],
                                   cwd=cwd or self.work, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=environment, timeout=LIMIT)
        return Run(completed)

    def snapshot(self, base=None):
        """Every entry below `base`: its bytes (or link target), identity,
        mode, owner, times and extended attributes."""
        base = base or self.work
        found = {}
        for directory, dirs, files in os.walk(base):
            for name in files + dirs:
                path = os.path.join(directory, name)
                st = os.lstat(path)
                rel = os.path.relpath(path, base)
                if os.path.islink(path):
                    found[rel] = ("link", os.readlink(path))
                    continue
                entry = {"ino": st.st_ino, "mode": st.st_mode, "uid": st.st_uid,
                         "gid": st.st_gid, "mtime": st.st_mtime_ns, "xattrs": self.xattrs(path)}
                if not os.path.isdir(path):
                    entry["bytes"] = self.read(path)
                found[rel] = entry
        return found

    @staticmethod
    def xattrs(path):
        try:
            return {name: os.getxattr(path, name, follow_symlinks=False)
                    for name in os.listxattr(path, follow_symlinks=False)}
        except OSError:
            return {}

    def line(self, word, rel, tail):
        return '%s: "%s" (%s)' % (word, os.path.join(self.work, rel), tail)


# Each file of the corpus: its bytes, and what /P:8 /K /W makes of it:
# ("converted", from) with the text it holds, ("refused", reason), or None
# for nothing.
def corpus():
    return {
        "bom.txt": (b"\xef\xbb\xbfZeile 1\r\nZeile 2", ("converted", "UTF-8-BOM"),
                    "Zeile 1\r\nZeile 2"),
        "le.txt": (utf16("Grüße 😀\r\nEnde\n"), ("converted", "UTF-16LE"), "Grüße 😀\r\nEnde\n"),
        "be.txt": (utf16("Ärger €\n", "be"), ("converted", "UTF-16BE"), "Ärger €\n"),
        "inner-feff.txt": (utf16("a\ufeffb"), ("converted", "UTF-16LE"), "a\ufeffb"),
        "sub/deep.txt": (utf16("tief\n"), ("converted", "UTF-16LE"), "tief\n"),
        "utf8.txt": ("schön\n".encode(), None, None),
        "ascii.txt": (b"plain\n", None, None),
        "empty.txt": (b"", None, None),
        "rtf.txt": (b"{\\rtf1 x}", ("refused", "RTF"), None),
        "surrogate.txt": (utf16("a\ud83db"), ("refused", "Surrogat ohne Partner, Byte 4"), None),
        "odd.txt": (utf16("ab") + b"c", ("refused", "letztes Zeichen unvollständig"), None),
        "feff-first.txt": (utf16("\ufeffx"), ("refused", "wäre danach UTF-8-BOM"), None),
        "rtf16.txt": (utf16("{\\rtf1 x}"), ("refused", "wäre danach RTF"), None),
        # 8-bit text, by the code page /C names.
        "latin.txt": (LATIN.encode("cp1252"), ("converted", "windows-1252"), LATIN),
        "russian.txt": (RUSSIAN.encode("cp1251"),
                        ("refused", "vermutlich windows-1251, nicht windows-1252"), None),
        "undefined.txt": (b"Zeile eins\nGr\xfc\xdfe aus K\xf6ln \x81\n",
                          ("refused", "Byte 0x81 ist in windows-1252 nicht belegt, Zeile 2"), None),
        # What the facts of the check tell: NUL bytes, UTF-16 and UTF-32
        # without a mark, encoded surrogates.
        "binary.txt": (b"abc\0\0\0def\n", ("refused", "binär"), None),
        "nomark-le.txt": (utf16("Hallo Welt\r\n", mark=False), ("converted", "UTF-16LE"),
                          "Hallo Welt\r\n"),
        "nomark-be.txt": (utf16("Hallo Welt\n", "be", mark=False),
                          ("refused", "UTF-16BE erkannt, nicht UTF-16LE"), None),
        "nomark32.txt": ("Hallo\n".encode("utf-32-be"), ("refused", "UTF-32 ohne BOM"), None),
        "utf32.txt": (b"\xff\xfe\0\0" + "Grüße 😀\n".encode("utf-32-le"), ("converted", "UTF-32LE"),
                      "Grüße 😀\n"),
        "nul8.txt": ("schön\0\n".encode(), ("refused", "binär"), None),
        "surrogate8.txt": (b"a\n\nb\xed\xa0\x80\n", ("refused", "kodiertes Surrogat, Zeile 3"), None),
        "nul16.txt": (utf16("a\0b"), ("refused", "wäre danach binär"), None),
    }


class Corpus(ConversionBase):
    def make(self):
        for rel, (data, _, _) in corpus().items():
            self.write(rel, data)
        # What the file system keeps beside the content.
        owned = self.write("owned.txt", utf16("Eigentümer\n"))
        os.chmod(owned, 0o640)
        os.setxattr(owned, "user.note", b"keep me")
        if shutil.which("setfacl"):
            subprocess.run(["setfacl", "-m", "u:daemon:rw", owned], check=True)
        setid = self.write("setid.txt", utf16("Modus\n"))
        os.chmod(setid, 0o6755)
        if os.geteuid() == 0:
            os.chown(owned, 65534, 65534)
            os.chown(setid, 1, 1)
        readonly = self.write("ro.txt", utf16("nur lesen\n"))
        os.chmod(readonly, 0o444)
        self.write("hard1.txt", utf16("zwei Namen\n"))
        os.link(os.path.join(self.work, "hard1.txt"), os.path.join(self.work, "hard2.txt"))
        self.write("target.dat", utf16("Ziel\n"))
        os.symlink("target.dat", os.path.join(self.work, "link.txt"))
        # Old times, which a conversion must move.
        for directory, _, files in os.walk(self.work):
            for name in files:
                os.utime(os.path.join(directory, name), (1e9, 1e9), follow_symlinks=False)

    def expected(self):
        expected = {rel: outcome for rel, (_, outcome, _) in corpus().items()}
        expected.update({
            "owned.txt": ("converted", "UTF-16LE"),
            "setid.txt": ("converted", "UTF-16LE"),
            "ro.txt": ("refused", "schreibgeschützt"),
            "hard1.txt": ("refused", "2 harte Links"),
            "hard2.txt": ("refused", "2 harte Links"),
            "link.txt": ("refused", "symbolischer Link: das Ziel angeben"),
        })
        return expected

    def assert_records(self, run, action_converted):
        expected = self.expected()
        for rel, outcome in expected.items():
            with self.subTest(rel):
                record = run.records[rel]
                if outcome is None:
                    self.assertIsNone(record["action"])
                    continue
                action, said = outcome
                if action == "converted":
                    self.assertEqual(record["action"], action_converted)
                    self.assertEqual(record["from"], said.lower())
                    self.assertEqual(record["to"], "utf-8")
                    self.assertIsNone(record["reason"])
                    word = "Konvertiert" if action_converted == "converted" else "Würde konvertieren"
                    self.assertIn(self.line(word, rel, "%s nach UTF-8" % said), run.lines)
                else:
                    self.assertEqual(record["action"], "refused")
                    self.assertEqual(record["reason"], said)
                    self.assertIn(self.line("Nicht konvertiert", rel, said), run.lines)
        converted = sum(1 for o in expected.values() if o and o[0] == "converted")
        refused = sum(1 for o in expected.values() if o and o[0] == "refused")
        word = "Konvertiert" if action_converted == "converted" else "Würde konvertieren"
        self.assertIn("%s: %d  |  Unverändert: %d  |  Abgelehnt: %d" % (
            word, converted, len(expected) - converted - refused, refused), run.lines)

    def test_a_dry_run_tells_what_it_would_do_and_changes_nothing(self):
        self.make()
        before = self.snapshot()
        run = self.zs(["*.txt", "/V", "/P:8", "/K", "/C:windows-1252", "/C:utf-16le"])
        self.assertEqual(self.snapshot(), before)
        self.assert_records(run, "would_convert")
        # The violations stay, and refusals add bit 8.
        self.assertEqual(run.returncode, 1 | 8)
        self.assertIn("Dateien schreiben: Nein", run.lines)

    def test_every_file_becomes_utf8_or_is_refused_and_nothing_else_changes(self):
        self.make()
        before = self.snapshot()
        # The file system's clock is coarser than the process's.
        started = time.time_ns() - 100_000_000
        run = self.zs(["*.txt", "/V", "/P:8", "/K", "/C:windows-1252", "/C:utf-16le", "/W"])
        after = self.snapshot()
        self.assert_records(run, "converted")
        texts = {rel: text for rel, (_, _, text) in corpus().items()}
        texts.update({"owned.txt": "Eigentümer\n", "setid.txt": "Modus\n"})
        self.assertEqual(sorted(after), sorted(before))  # nothing left beside
        for rel, outcome in self.expected().items():
            with self.subTest(rel):
                old, new = before[rel], after[rel]
                if outcome is None or outcome[0] == "refused":
                    self.assertEqual(new, old)
                    continue
                # By code points: the old bytes decoded by their own
                # encoding, the new ones as strict UTF-8 without a mark.
                self.assertFalse(new["bytes"].startswith(b"\xef\xbb\xbf"))
                self.assertEqual(new["bytes"].decode("utf-8"), texts[rel])
                for key in ("mode", "uid", "gid", "xattrs"):
                    self.assertEqual(new[key], old[key], key)
                self.assertNotEqual(new["ino"], old["ino"])
                self.assertGreaterEqual(new["mtime"], started)
        self.assertEqual(after["target.dat"], before["target.dat"])
        # Refused: the RTF, the broken UTF-16, what would read as another
        # kind, the Russian text and the undefined byte, the binary ones, the
        # wrong byte order, UTF-32 without a mark, the encoded surrogate, the
        # read-only file, the hard links and the link; each a violation
        # still.
        self.assertEqual(run.returncode, 1 | 8)
        self.assertIn("Verstöße: 17  |  Exitcode: 9", run.lines)
        self.assertFalse(run.records["le.txt"]["violation"])

        # A second run converts nothing, and refuses the same files for the
        # same reasons.
        again = self.zs(["*.txt", "/V", "/P:8", "/K", "/C:windows-1252", "/C:utf-16le", "/W"])
        self.assertEqual(self.snapshot(), after)
        self.assertEqual(again.returncode, 1 | 8)
        self.assertEqual(again.summary["conversion"]["converted"], 0)
        for rel, record in run.records.items():
            if record["action"] == "refused":
                self.assertEqual(again.records[rel]["reason"], record["reason"], rel)
            else:
                self.assertIsNone(again.records[rel]["action"], rel)

    def test_the_code_page_the_check_proves(self):
        # /C:auto: each file by its own code page; none where the check
        # names none, and none without /C.
        self.write("latin.txt", LATIN.encode("cp1252"))
        self.write("russian.txt", RUSSIAN.encode("cp1251"))
        self.write("dos.txt", GERMAN_850.encode("cp850"))
        self.write("unsure.txt", b"Gr\xfc\xdfe aus K\xf6ln \x81\n")
        run = self.zs(["/P:8", "/K", "/C:auto", "/W"])
        for rel, page, text in (("latin.txt", "windows-1252", LATIN),
                                ("russian.txt", "windows-1251", RUSSIAN),
                                ("dos.txt", "ibm850", GERMAN_850)):
            self.assertIn(self.line("Konvertiert", rel, "%s nach UTF-8" % page), run.lines)
            self.assertEqual(self.read(os.path.join(self.work, rel)).decode("utf-8"), text)
        self.assertEqual(run.records["unsure.txt"]["reason"], "Codepage nicht erkannt")
        self.write("more.txt", LATIN.encode("cp1252"))
        run = self.zs(["/P:8", "/K"])
        self.assertEqual(run.records["more.txt"]["reason"], "8-Bit-Text: Codepage mit /C angeben")
        self.assertIn("Quellkodierung: erkannte Codepage",
                      self.zs(["/P:8", "/K", "/C:auto"]).lines)

    def test_suspect_characters_where_s_forbids_them(self):
        self.write("bom.txt", "\ufeffkaputt: \ufffd\n".encode())
        self.write("le.txt", utf16("Zeile\nrichtungs\u202egesteuert\n"))
        self.write("fine.txt", utf16("gut\n"))
        run = self.zs(["/P:8s", "/K", "/W"])
        self.assertEqual(run.returncode, 1 | 8)
        self.assertEqual(run.records["bom.txt"]["reason"], "verdächtige Zeichen, Zeile 1")
        self.assertEqual(run.records["le.txt"]["reason"], "wäre danach verdächtige Zeichen, Zeile 2")
        self.assertEqual(run.records["fine.txt"]["action"], "converted")
        # Without s they are facts, and the files are converted.
        run = self.zs(["/P:8", "/K", "/W"])
        self.assertEqual(run.returncode, 0)
        self.assertEqual(self.read(os.path.join(self.work, "bom.txt")), "kaputt: \ufffd\n".encode())

    def test_a_marked_target(self):
        # /P:b /K:b: what has no mark gains one, and only that.
        self.write("ascii.txt", b"plain\r\n")
        self.write("empty.txt", b"")
        self.write("utf8.txt", "schön".encode())
        self.write("bom.txt", b"\xef\xbb\xbfhat eine\n")
        before = self.snapshot()
        run = self.zs(["/P:b", "/K:b", "/W"])
        self.assertEqual(run.returncode, 0)
        for rel, source in (("ascii.txt", "ASCII"), ("empty.txt", "ASCII"), ("utf8.txt", "UTF-8")):
            self.assertEqual(self.read(os.path.join(self.work, rel)),
                             b"\xef\xbb\xbf" + before[rel]["bytes"], rel)
            self.assertIn(self.line("Konvertiert", rel, "%s nach UTF-8-BOM" % source), run.lines)
        self.assertEqual(self.snapshot()["bom.txt"], before["bom.txt"])

    def test_without_check_mode_what_is_not_utf8_or_ascii(self):
        # /K:b without /P leaves UTF-8 and ASCII as they are; every run
        # without /P ends with 0, refusals too.
        self.write("utf8.txt", "schön".encode())
        self.write("ascii.txt", b"plain")
        self.write("bom.txt", b"\xef\xbb\xbfja")
        self.write("le.txt", utf16("x"))
        self.write("rtf.txt", b"{\\rtf1}")
        run = self.zs(["/K:b", "/W"])
        self.assertEqual(run.returncode, 0)
        self.assertEqual({rel: r["action"] for rel, r in run.records.items()},
                         {"utf8.txt": None, "ascii.txt": None, "bom.txt": None,
                          "le.txt": "converted", "rtf.txt": "refused"})
        self.assertEqual(self.read(os.path.join(self.work, "le.txt")), b"\xef\xbb\xbfx")

    def test_a_file_two_masks_match_is_converted_once(self):
        self.write("le.txt", utf16("x"))
        run = self.zs(["*.txt", "le.*", "/P:8", "/K", "/W", "/T:1"])
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.lines.count(self.line("Konvertiert", "le.txt", "UTF-16LE nach UTF-8")), 1)
        self.assertIn("Konvertiert: 1  |  Unverändert: 1  |  Abgelehnt: 0", run.lines)
        self.assertEqual(self.read(os.path.join(self.work, "le.txt")), b"x")

    def test_switches_that_do_not_go_together(self):
        cases = [
            (["/P:8", "/W"], 'Der Parameter "/W" braucht "/K"!'),
            (["/P:8", "/C:auto"], 'Der Parameter "/C" braucht "/K"!'),
            (["/P:8", "/K:b"], 'Die Parameter "/P" und "/K:b" passen nicht zusammen!'),
            (["/P:b", "/K"], 'Die Parameter "/P" und "/K:8" passen nicht zusammen!'),
            (["/P:8", "/K:x"], 'Der Wert "x" ist für den Parameter "/K" nicht erlaubt!'),
            (["/P:8", "/K", "/C:latin1"], 'Der Wert "latin1" ist für den Parameter "/C" nicht erlaubt!'),
            (["/P:8", "/K", "/C"], 'Der Wert "" ist für den Parameter "/C" nicht erlaubt!'),
        ]
        self.write("le.txt", utf16("x"))
        for args, message in cases:
            with self.subTest(args):
                run = self.zs(args)
                self.assertEqual(run.returncode, 4)
                self.assertIn(message, run.lines)
        self.assertEqual(self.read(os.path.join(self.work, "le.txt")), utf16("x"))

    def test_what_a_killed_run_left_is_reported_and_not_checked(self):
        self.write("le.txt", utf16("x"))
        left = [self.write(".le.txt.0123abcd.zscheck-tmp", b"x"),
                self.write("sub/.a.txt.89abcdef.zscheck-tmp", b"y")]
        self.write("sub/a.txt", b"a")
        run = self.zs(["*", "/V", "/P:8", "/K"])
        for path in left:
            self.assertIn('%s: "%s"' % (LEFTOVER, path), run.lines)
            self.assertNotIn(os.path.relpath(path, self.work), run.records)
        self.assertEqual(run.summary["conversion"]["leftovers"], 2)
        # Never removed: the user decides.
        self.assertTrue(all(os.path.exists(path) for path in left))

    def test_a_quiet_run_tells_only_what_is_refused(self):
        self.write("le.txt", utf16("x"))
        self.write("rtf.txt", b"{\\rtf1}")
        run = self.zs(["/P:8", "/Q", "/K", "/W"])
        self.assertEqual(run.lines[:3], [self.line("Nicht konvertiert", "rtf.txt", "RTF"),
                                         "Konvertiert: 1  |  Unverändert: 0  |  Abgelehnt: 1", ""])
        os.remove(os.path.join(self.work, "rtf.txt"))
        self.write("be.txt", utf16("y", "be"))
        run = self.zs(["/P:8", "/Q", "/K", "/W"])
        self.assertEqual((run.returncode, run.text), (0, ""))

    def test_a_log_holds_the_lines(self):
        self.write("le.txt", utf16("x"))
        self.write("rtf.txt", b"{\\rtf1}")
        log = os.path.join(self.root, "r.log")
        self.zs(["/P:8", "/K", "/W", "/E:" + log])
        lines = self.read(log).decode("utf-8-sig").split("\r\n")
        at = lines.index("Gefundene Dateien: 2  |  Fehler: 0")
        self.assertEqual(lines[at + 1:], [
            "",
            self.line("Konvertiert", "le.txt", "UTF-16LE nach UTF-8"),
            self.line("Nicht konvertiert", "rtf.txt", "RTF"),
            "Konvertiert: 1  |  Unverändert: 0  |  Abgelehnt: 1",
            ""])


class WithoutPrivileges(ConversionBase):
    def setUp(self):
        super().setUp()
        self.prefix = dropped_privileges()
        if self.prefix is None:
            self.skipTest("needs root and setpriv to run as nobody")
        os.chmod(self.root, 0o755)
        os.chmod(self.work, 0o777)

    def test_an_owner_or_group_that_cannot_be_kept_refuses_the_file(self):
        # Nobody may write the file but cannot give a new one root's group.
        path = self.write("g.txt", utf16("Gruppe\n"))
        os.chown(path, 65534, 0)
        os.chmod(path, 0o664)
        before = self.snapshot()
        run = self.zs(["/P:8", "/K", "/W"], prefix=self.prefix)
        self.assertEqual(run.returncode, 1 | 8)
        self.assertIn(self.line("Nicht konvertiert", "g.txt",
                                "Eigentümer, Gruppe oder Rechte nicht übertragbar"), run.lines)
        self.assertEqual(self.snapshot(), before)

    def test_a_directory_that_takes_no_file_refuses_its_files(self):
        # Never written over in place; the dry run foresees it.
        sub = os.path.join(self.work, "locked")
        path = self.write("locked/d.txt", utf16("x"))
        os.chown(path, 65534, 65534)
        os.chmod(sub, 0o755)
        before = self.snapshot()
        for switches in (["/K"], ["/K", "/W"]):
            run = self.zs(["/P:8"] + switches, prefix=self.prefix, cwd=sub)
            self.assertEqual(run.returncode, 1 | 8)
            self.assertIn('Nicht konvertiert: "%s" (Verzeichnis nicht beschreibbar)' % path,
                          run.lines)
        self.assertEqual(self.snapshot(), before)


class Faults(ConversionBase):
    """Three files converted in a run; every way of failing leaves each of
    them old or new."""

    NAMES = ["a.txt", "b.txt", "c.txt"]

    def make(self):
        self.old = {}
        self.new = {}
        for i, name in enumerate(self.NAMES):
            text = "Größe %d\r\n" % i * (1 + 400 * i)
            path = self.write(name, utf16(text))
            os.setxattr(path, "user.k", b"v")
            if os.geteuid() == 0:
                os.chown(path, 65534, 65534)
            self.old[name] = utf16(text)
            self.new[name] = text.encode()

    def assert_old_or_new(self, leftovers_allowed):
        names = sorted(os.listdir(self.work))
        left = [n for n in names if n not in self.NAMES]
        self.assertLessEqual(len(left), leftovers_allowed, left)
        self.assertTrue(all(is_leftover(n) for n in left), left)
        for name in self.NAMES:
            self.assertIn(self.read(os.path.join(self.work, name)),
                          (self.old[name], self.new[name]), name)
        return left

    def assert_finished_by_next_run(self, left):
        run = self.zs(["/P:8", "/K", "/W"])
        for name in left:
            self.assertIn('%s: "%s"' % (LEFTOVER, os.path.join(self.work, name)), run.lines)
        for name in self.NAMES:
            self.assertEqual(self.read(os.path.join(self.work, name)), self.new[name])

    def reset(self):
        for name in os.listdir(self.work):
            os.remove(os.path.join(self.work, name))
        self.make()

    def test_a_kill_at_every_step_leaves_each_file_old_or_new(self):
        steps = ["openat", "write", "fchown", "fsetxattr", "fchmod", "fsync", "linkat", "close",
                 "renameat"]
        for number in (signal.SIGKILL, signal.SIGTERM):
            for knobs in ({}, {"no_tmpfile": 1}):
                # The new file has a name from its making, or from linkat on.
                named = steps[1:6] + steps[7:] if knobs else ["close", "renameat"]
                for step in steps:
                    # A file without a name needs no link; root's files here
                    # belong to nobody, other users' need no new owner.
                    made = not (step == "linkat" and knobs) and (
                        step != "fchown" or os.geteuid() == 0)
                    for n in (1, 2, 3):
                        with self.subTest(signal=number.name, step=step, n=n, **knobs):
                            self.reset()
                            env = self.faults(kill_in="%s:%d" % (step, n),
                                              kill_signal=int(number), **knobs)
                            run = self.zs(["/P:8", "/K", "/W", "/T:1"], env=env)
                            self.assertEqual(run.returncode, -number if made else 0)
                            # Only SIGKILL, which cannot be held off, leaves
                            # the named file; the others wait for its rename.
                            left = self.assert_old_or_new(1)
                            killed_named = made and number == signal.SIGKILL and step in named
                            self.assertEqual(len(left), 1 if killed_named else 0)
                            if number == signal.SIGTERM and step in named:
                                self.assertEqual(self.read(os.path.join(self.work,
                                                                        self.NAMES[n - 1])),
                                                 self.new[self.NAMES[n - 1]])
                            self.assert_finished_by_next_run(left)

    def test_a_kill_after_any_byte_leaves_each_file_old_or_new(self):
        self.make()
        total = sum(len(v) for v in self.new.values())
        points = sorted({0, 1, len(self.new["a.txt"]), total // 2, total - 1, total})
        for knobs in ({}, {"no_tmpfile": 1}):
            for point in points:
                with self.subTest(point=point, **knobs):
                    self.reset()
                    run = self.zs(["/P:8", "/K", "/W", "/T:1"],
                                  env=self.faults(kill_after=point, **knobs))
                    self.assertEqual(run.returncode, -signal.SIGKILL)
                    # SIGKILL while the new file is written: named only
                    # where the file system has no unnamed ones.
                    self.assert_finished_by_next_run(
                        self.assert_old_or_new(1 if knobs else 0))

    def test_a_failing_step_refuses_the_file_and_leaves_nothing(self):
        cases = [
            ("write", 5, "Systemfehler"), ("write", 28, "Datenträger voll"),
            ("openat", 13, "Verzeichnis nicht beschreibbar"), ("openat", 28, "Datenträger voll"),
            ("fchown", 1, "Eigentümer, Gruppe oder Rechte nicht übertragbar"),
            ("fsetxattr", 95, "erweiterte Attribute oder ACL nicht übertragbar"),
            ("fchmod", 1, "Eigentümer, Gruppe oder Rechte nicht übertragbar"),
            ("fsync", 5, "Systemfehler"), ("close", 5, "Systemfehler"),
            ("renameat", 5, "Systemfehler"), ("renameat", 13, "Verzeichnis nicht beschreibbar"),
        ]
        for step, errno, reason in cases:
            if step == "fchown" and os.geteuid() != 0:
                continue  # only root's files need another owner here
            with self.subTest(step=step, errno=errno):
                self.reset()
                before = self.snapshot()
                run = self.zs(["/P:8", "/K", "/W", "/T:1"],
                              env=self.faults(fail_in="%s:%d" % (step, errno)))
                self.assertEqual(run.returncode, 1 | 8)
                for name in self.NAMES:
                    self.assertTrue(run.records[name]["reason"].startswith(reason), name)
                self.assertEqual(self.snapshot(), before)

    def test_a_file_that_cannot_be_named_is_made_with_a_name(self):
        # Without /proc and the privilege to link a descriptor.
        self.make()
        run = self.zs(["/P:8", "/K", "/W"], env=self.faults(fail_in="linkat:2"))
        self.assertEqual(run.returncode, 0)
        self.assertEqual(self.assert_old_or_new(0), [])
        for name in self.NAMES:
            self.assertEqual(self.read(os.path.join(self.work, name)), self.new[name])

    def test_a_file_changed_while_it_is_converted_is_refused(self):
        # Another program appends to a.txt while its new content is flushed.
        self.make()
        target = os.path.join(self.work, "a.txt")
        run = self.zs(["/P:8", "/K", "/W", "/T:1"],
                      env=self.faults(change_in="fsync:" + target))
        self.assertEqual(run.records["a.txt"]["reason"], "seit der Prüfung geändert")
        self.assertEqual(run.records["b.txt"]["action"], "converted")
        self.assertEqual(run.records["c.txt"]["action"], "converted")
        # The other program's byte is kept, and nothing is left beside.
        self.assertEqual(self.read(target), self.old["a.txt"] + b"x")
        self.assertEqual(sorted(os.listdir(self.work)), self.NAMES)

    def test_a_file_size_limit(self):
        # prlimit sets the limit for zscheck alone; the large file fails.
        self.make()
        before = self.snapshot()
        limit = len(self.new["b.txt"]) - 1
        run = self.zs(["/P:8", "/K", "/W", "/T:1"], prefix=["prlimit", "--fsize=%d" % limit])
        self.assertEqual(run.records["a.txt"]["action"], "converted")
        for name in ("b.txt", "c.txt"):
            self.assertEqual(run.records[name]["action"], "refused")
            self.assertEqual(self.snapshot()[name], before[name])
        self.assert_old_or_new(0)

    def test_a_full_file_system(self):
        mount = os.path.join(self.root, "small")
        self.mount_tmpfs(mount, "64k")
        path = os.path.join(mount, "full.txt")
        with open(path, "wb") as f:
            f.write(utf16("voll\n" * 100))
        with open(os.path.join(mount, "filler"), "wb") as f:
            try:
                f.write(b"\0" * (1 << 20))
            except OSError:
                pass
        before = self.snapshot(mount)
        run = self.zs(["/P:8", "/K", "/W"], cwd=mount)
        self.assertEqual(run.returncode, 1 | 8)
        self.assertEqual(run.records["full.txt"]["reason"], "Datenträger voll")
        self.assertEqual(self.snapshot(mount), before)


class WindowsConversion(ZsTestCase):
    """The Windows build under wine: ReplaceFileW puts the new file in place,
    and the attributes wine keeps (hidden and system, which it stores in the
    extended attribute user.DOSATTRIB) stay; a read-only file is refused."""

    def setUp(self):
        super().setUp()
        if not self.windows:
            self.skipTest("a matter of the Windows build")

    @staticmethod
    def dos_attributes(path):
        try:
            return int(os.getxattr(path, "user.DOSATTRIB").decode().strip("\0"), 16)
        except OSError:
            return 0

    def test_replaced_with_its_attributes(self):
        hidden = self.write("hidden.txt", utf16("versteckt\r\n"))
        system = self.write("system.txt", utf16("System"))
        plain = self.write("plain.txt", utf16("Grüße 😀"))
        readonly = self.write("ro.txt", utf16("nur lesen"))
        try:
            os.setxattr(hidden, "user.DOSATTRIB", b"0x2")
            os.setxattr(system, "user.DOSATTRIB", b"0x4")
        except OSError:
            self.skipTest("the file system keeps no extended attributes")
        os.chmod(readonly, 0o444)
        dry = self.run_program(["*.txt", "/P:8", "/K"], timeout=LIMIT)
        self.assertEqual(dry.returncode, 1 | 8)
        self.assertEqual(self.read(plain), utf16("Grüße 😀"))
        result = self.run_program(["*.txt", "/P:8", "/K", "/W"], timeout=LIMIT)
        lines = result.lines("cp1252")
        self.assertEqual(result.returncode, 1 | 8)
        for path in (hidden, system, plain):
            self.assertIn('Konvertiert: "%s" (UTF-16LE nach UTF-8)' % self.program_path(path), lines)
        self.assertIn('Nicht konvertiert: "%s" (schreibgeschützt)' % self.program_path(readonly),
                      lines)
        self.assertIn("Konvertiert: 3  |  Unverändert: 0  |  Abgelehnt: 1", lines)
        self.assertEqual(self.read(hidden), b"versteckt\r\n")
        self.assertEqual(self.read(system), b"System")
        self.assertEqual(self.read(plain), "Grüße 😀".encode())
        self.assertEqual(self.read(readonly), utf16("nur lesen"))
        # Wine shows every file with the archive attribute, whatever was set.
        self.assertEqual(self.dos_attributes(hidden) & ~0x20, 0x2)
        self.assertEqual(self.dos_attributes(system) & ~0x20, 0x4)
        self.assertEqual(sorted(os.listdir(self.work)),
                         ["hidden.txt", "plain.txt", "ro.txt", "system.txt"])

    def test_what_a_killed_run_left_is_reported(self):
        self.write("le.txt", utf16("x"))
        left = self.write(".le.txt.0123abcd.zscheck-tmp", b"x")
        result = self.run_program(["*", "/P:8", "/K"], timeout=LIMIT)
        lines = result.lines("cp1252")
        self.assertIn('%s: "%s"' % (LEFTOVER, self.program_path(left)), lines)
        self.assertIn("Würde konvertieren: 1  |  Unverändert: 0  |  Abgelehnt: 0", lines)
