"""What only the Windows build meets (run under wine): file names that
Windows takes for devices, trims or cannot hold, directory links and their
identity, masks that name a folder, lists with such names, and code pages.
The fixtures are made from the Linux side, as files written there or
unpacked from an archive are."""
import json
import os
import shutil
import subprocess
import tempfile

from harness import ZsTestCase

LIMIT = 120  # seconds for any single run


class WindowsOnly(ZsTestCase):
    def setUp(self):
        super().setUp()
        if not self.windows:
            self.skipTest("a matter of the Windows build")

    def logged(self):
        """The file lines of the result log, sorted (the walk keeps the
        system's order)."""
        text = self.read(self.default_log()).decode(self.ansi_encoding())
        lines = text.split("\r\n")
        return sorted(lines[:lines.index("")])

    def line(self, kind, relative):
        return '%s: "%s"' % (kind, self.program_path(os.path.join(self.work, relative)))

    def json_run(self, args, cwd=None, stdin=b"", env=None):
        """Runs with /J:- and gives the exit status and the file records as
        (rel, kind, path) rows, sorted (the walk keeps the system's order)."""
        result = self.run_program(list(args) + ["/J:-"], cwd=cwd, stdin=stdin, env=env,
                                  timeout=LIMIT)
        records = [json.loads(line) for line in result.text().splitlines()]
        self.assertEqual(records[-1]["type"], "summary")
        rows = sorted((r["rel"]["text"], r["kind"], r["path"]["text"]) for r in records[:-1])
        return result.returncode, rows


class DeviceNames(WindowsOnly):
    def test_files_named_like_devices_are_read_as_the_files_they_are(self):
        # Opened by their plain path, NUL.txt would be the empty device
        # ("Text") and COM1.txt the serial port, whose read can block.
        names = ["NUL.txt", "CON.txt", "AUX.txt", "PRN.txt", "COM1.txt", "LPT1.txt",
                 "nul.tar.txt"]
        for name in names:
            self.write(name, "grün".encode("utf-8"))
        result = self.run_program(stdin=b"n", timeout=LIMIT)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(self.logged(), sorted(self.line("UTF-8", n) for n in names))
        self.assertIn("Gefundene Dateien: 7  |  Fehler: 0", result.text(self.ansi_encoding()))

    def test_a_log_on_a_device_is_not_saved(self):
        # "NUL" becomes "NUL.log", which is the device: it would swallow the
        # log and report success.
        self.write("a.txt", b"x")
        result = self.run_program(["/E:NUL"], stdin=b"n", timeout=LIMIT)
        self.assertEqual(result.returncode, 0)
        text = result.text(self.ansi_encoding())
        self.assertIn('Die Logdatei "NUL.log" konnte nicht gespeichert werden!', text)
        self.assertNotIn("(J/N)", text)


class DirectoryLinks(WindowsOnly):
    def test_every_directory_is_entered_once(self):
        # Wine shows Linux links to directories as directory links. Two of
        # them back up made the walk grow as 2^depth and never end; one was
        # ended only by the path length limit, listing d\f.txt 40 times.
        self.write(os.path.join("d", "f.txt"), b"f")
        self.write(os.path.join("e", "g.txt"), b"g")
        os.symlink(".", os.path.join(self.work, "d", "here"))
        os.symlink("..", os.path.join(self.work, "d", "up"))
        os.symlink(os.path.join("..", "d"), os.path.join(self.work, "e", "to-d"))  # no ancestor
        result = self.run_program(["/V"], stdin=b"n", timeout=LIMIT)
        self.assertEqual(result.returncode, 0)
        # Every directory is entered once: "d" under whichever of its two
        # paths the system's order brings first.
        logged = self.logged()
        self.assertEqual(len(logged), 2, logged)
        self.assertIn(self.line("Text", os.path.join("e", "g.txt")), logged)
        self.assertTrue({self.line("Text", os.path.join("d", "f.txt")),
                         self.line("Text", os.path.join("e", "to-d", "f.txt"))} & set(logged))


class FolderMasks(WindowsOnly):
    def test_found_names_are_joined_to_the_folder_of_their_mask(self):
        # Joined to the current folder instead, "sub\*.txt" listed the
        # current folder's a.txt in place of sub\a.txt, and only.txt as
        # missing.
        base = os.path.join(self.work, "sd")
        self.write(os.path.join("sd", "a.txt"), b"plain")
        self.write(os.path.join("sd", "sub", "a.txt"), "grün".encode("utf-8"))
        self.write(os.path.join("sd", "sub", "only.txt"), b"x")
        self.write(os.path.join("docs", "d.txt"), b"\xef\xbb\xbfd")
        result = self.run_program(["sub\\*.txt", "..\\docs\\*.txt"], cwd=base, stdin=b"n",
                                  timeout=LIMIT)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(self.logged(), sorted([
            self.line("UTF-8", os.path.join("sd", "sub", "a.txt")),
            self.line("Text", os.path.join("sd", "sub", "only.txt")),
            'UTF-8-BOM: "%s\\..\\docs\\d.txt"' % self.program_path(base),
        ]))



class NamesAsListed(WindowsOnly):
    def test_every_file_is_read_under_the_name_it_is_listed_by(self):
        # Win32 trims trailing dots and blanks from the names of a plain
        # path: "sub." was listed as "sub" (its a.txt read twice, its b.txt
        # never), "sub.." as "sub.". A name holding a character no Windows
        # name may hold was joined into a path: "..\outside.txt" read the
        # parent's outside.txt, and the directory "..\inner" led out of the
        # tree to the parent's inner.
        start = os.path.join(self.work, "start")
        rows = [  # path below start ("/" between directories), bytes, kind
            ("q.txt", b"q", "Text"),
            ("sub/a.txt", b"plain", "Text"),
            ("sub./a.txt", b"\xc3\xa4", "UTF-8"),
            ("sub./b.txt", b"\xe4", "Text"),
            ("sub../a.txt", b"\xef\xbb\xbfx", "UTF-8-BOM"),
            ("sub /c.txt", b"\xff\xfex\x00", "Unicode"),
            ("x.txt. ", b"{\\rtf1}", "RTF"),
            ("..\\outside.txt", b"x", "Fehler"),
            ("a:b.txt", b"x", "Fehler"),
            ("a*b.txt", b"x", "Fehler"),
            ("a?b.txt", b"x", "Fehler"),
            ('a"b.txt', b"x", "Fehler"),
            ("a|b.txt", b"x", "Fehler"),
        ]
        for name, data, _ in rows:
            self.write(name, data, base=start)
        self.write("outside.txt", b"\xc3\xa4")
        self.write("..\\inner/x.txt", b"x", base=start)
        self.write("inner/y.txt", b"y")
        status, found = self.json_run(["*", "/V", "/P:8"], cwd=start)
        self.assertEqual(found, sorted(
            (name, kind, self.program_path(start) + "\\" + name.replace("/", "\\"))
            for name, _, kind in rows))
        self.assertEqual(status, 3)  # sub./b.txt is 8-bit Text; and Fehler


class DirectoryIdentity(WindowsOnly):
    def test_directories_that_share_an_index_on_other_mounts_are_all_entered(self):
        # Wine gives every mount but the drive's own the volume serial 0, and
        # the root of every fresh file system has the same index: the second
        # of two such roots was taken for the first and its files skipped.
        # The identity by the final path tells them apart, and still ends the
        # loop a link back up makes.
        for name in ("one", "two"):
            mount = os.path.join(self.root, "mounts", name)
            self.mount_tmpfs(mount)
            self.write(name + ".txt", b"x", base=mount)
            os.symlink(".", os.path.join(mount, "again"))
            os.symlink(mount, os.path.join(self.work, name))
        status, found = self.json_run(["/V", "/P:8"])
        self.assertEqual(status, 0)
        self.assertEqual([rel for rel, _, _ in found], ["one/one.txt", "two/two.txt"])


class Lists(WindowsOnly):
    def test_a_list_named_like_a_device_is_read_as_the_file_it_is(self):
        # Opened by the plain path, AUX and COM1 hung, NUL read an empty list.
        self.write("a.txt", b"\xc3\xa4")
        for name in ("aux.lst", "COM1.lst", "nul.lst", "con .lst"):
            with self.subTest(name):
                self.write(name, b"a.txt\r\n")
                status, found = self.json_run(["/L:" + name, "/P:8"])
                self.assertEqual(status, 0)
                self.assertEqual([(rel, kind) for rel, kind, _ in found], [("a.txt", "UTF-8")])

    def test_a_list_that_is_no_file_on_disk_is_refused(self):
        os.mkdir(os.path.join(self.work, "dir.lst"))
        for name in ("missing.lst", "dir.lst", "\\\\.\\NUL", "\\\\.\\COM1"):
            with self.subTest(name):
                result = self.run_program(["/L:" + name, "/P"], timeout=LIMIT)
                self.assertEqual(result.returncode, 4)
                self.assertIn('Die Liste "%s" konnte nicht gelesen werden!' % name,
                              result.text(self.ansi_encoding()))

    def test_an_entry_is_the_file_it_names_as_the_directory_scan_reads_it(self):
        # Through GetFullPathNameW, "z.txt." and "z.txt " were read as z.txt,
        # and "nul.txt", "AUX.txt", "COM1 .txt" as devices (Fehler).
        files = [("z.txt", b"plain", "Text"), ("z.txt.", b"\xc3\xa4", "UTF-8"),
                 ("z.txt ", b"\xe4", "Text"), ("nul.txt", b"\xef\xbb\xbfx", "UTF-8-BOM"),
                 ("AUX.txt", b"{\\rtf", "RTF"), ("COM1 .txt", b"\xff\xfex\x00", "Unicode"),
                 ("sub./b.txt", b"\xc3\xa4", "UTF-8")]
        for name, data, _ in files:
            self.write(name, data)
        self.write("sub/b.txt", b"b")
        work = self.program_path(self.work)
        rows = [(name, kind, work + "\\" + name.replace("/", "\\")) for name, _, kind in files]
        rows += [("sub\\..\\z.txt ", "Text", work + "\\z.txt "),
                 (".\\nul.txt", "UTF-8-BOM", work + "\\nul.txt"),
                 (work + "\\z.txt.", "UTF-8", work + "\\z.txt."),
                 ("sub.\\c.txt", "Fehler", work + "\\sub.\\c.txt")]
        listing = "".join(rel + "\n" for rel, _, _ in rows).encode("utf-8")
        status, found = self.json_run(["/L", "/P:tu8br"], stdin=listing)
        self.assertEqual(found, sorted((rel.replace("\\", "/"), kind, path)
                                       for rel, kind, path in rows))
        self.assertEqual(status, 2)


class AbsoluteMasks(WindowsOnly):
    def setUp(self):
        super().setUp()
        prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
        self.drive_c = os.path.join(prefix, "drive_c")
        if not os.path.isdir(self.drive_c):
            self.skipTest("no drive C: in the wine prefix")
        self.c_root = tempfile.mkdtemp(prefix="zscheck-e2e-", dir=self.drive_c)
        self.addCleanup(shutil.rmtree, self.c_root, True)
        self.c_name = os.path.basename(self.c_root)

    def test_a_mask_with_a_drive_a_root_or_a_prefix_searches_where_it_says(self):
        # Glued onto the start directory, each of these found nothing, and
        # /P passed having checked nothing.
        self.write("abs/a.txt", b"\xe4", base=self.c_root)
        self.write("abs/deep/b.txt", b"\xc3\xa4", base=self.c_root)
        self.write("abs/c.md", b"c", base=self.c_root)
        other = os.path.join(self.c_root, "other")  # the start directory, on C:
        self.write("o.md", b"o", base=other)
        abs_c = "C:\\%s\\abs" % self.c_name
        abs_z = self.program_path(os.path.join(self.c_root, "abs"))
        cases = [  # masks, the files found with /V below abs, and the start's o.md
            ([abs_c + "\\*.txt"], abs_c, ["a.txt", "deep\\b.txt"]),
            (["\\%s\\abs\\*.txt" % self.c_name], abs_c, ["a.txt", "deep\\b.txt"]),
            ([abs_z + "\\*.txt"], abs_z, ["a.txt", "deep\\b.txt"]),
            (["\\\\?\\" + abs_c + "\\*.txt"], "\\\\?\\" + abs_c, ["a.txt", "deep\\b.txt"]),
            (["C:..\\abs\\a.txt"], abs_c, ["a.txt"]),
            (["*.md", abs_c + "\\*.txt"], abs_c, ["a.txt", "deep\\b.txt"]),
        ]
        for masks, folder, names in cases:
            with self.subTest(masks=masks):
                status, found = self.json_run(masks + ["/V", "/P:8"], cwd=other)
                expected = [folder + "\\" + name for name in names]
                if "*.md" in masks:
                    expected.append("C:\\%s\\other\\o.md" % self.c_name)
                self.assertEqual(sorted(path for _, _, path in found), sorted(expected))
                self.assertEqual(status, 1)  # a.txt is 8-bit Text

    def test_without_v_only_the_folder_itself_is_searched(self):
        self.write("abs/a.txt", b"a", base=self.c_root)
        self.write("abs/deep/b.txt", b"b", base=self.c_root)
        status, found = self.json_run(["C:\\%s\\abs\\*.txt" % self.c_name, "/P:8"])
        self.assertEqual(status, 0)
        self.assertEqual(found, [("C:/%s/abs/a.txt" % self.c_name, "Text",
                                  "C:\\%s\\abs\\a.txt" % self.c_name)])



class CodePages(WindowsOnly):
    def japanese_locale(self):
        """The environment in which wine takes code page 932. Wine takes the
        names of the Linux files in the locale's codeset, so the locale must
        exist: it is built into a directory of its own for LOCPATH."""
        locales = tempfile.mkdtemp(prefix="zscheck-e2e-locale-")
        self.addCleanup(shutil.rmtree, locales, True)
        if subprocess.run(["localedef", "-f", "UTF-8", "-i", "ja_JP",
                           os.path.join(locales, "ja_JP.UTF-8")],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("no Japanese locale can be made here")
        return {"LOCPATH": locales, "LC_ALL": "ja_JP.UTF-8"}

    def test_a_character_the_code_page_lacks_is_a_question_mark(self):
        # Best fit wrote a fullwidth reverse solidus as "\", a fullwidth
        # quotation mark as '"', a division slash as "/", Omega as "O", and
        # in 932 the yen sign as "\": a line named another path, or forged
        # a separator or a quote.
        cases = [
            ("1252", None, "cp1252", ["c\uff3cd.txt", "a\uff02b.txt", "e\u2215f.txt",
                                      "\u03a9.txt"]),
            ("932", self.japanese_locale(), "cp932", ["x\u00a5y.txt"]),
        ]
        log = os.path.join(self.root, "out.log")
        for page, env, codec, names in cases:
            with self.subTest(page):
                shutil.rmtree(self.work)
                for name in names:
                    self.write(name, b"\xe4")  # 8-bit Text, which /P:8 lists
                result = self.run_program(["/P:8", "/E:" + self.program_path(log)], env=env,
                                          timeout=LIMIT)
                self.assertEqual(result.returncode, 1)
                shown = sorted(self.line("Text", name.encode(codec, "replace").decode(codec)) +
                               " (Zeile 1)" for name in names)
                self.assertTrue(all("?" in line for line in shown))
                console = result.text(codec).split("\r\n")
                self.assertEqual(sorted(line for line in console if line.startswith("Text: ")),
                                 shown)
                lines = self.read(log).decode(codec).split("\r\n")
                self.assertEqual(sorted(line + " (Zeile 1)" for line in lines[:lines.index("")]),
                                 shown)
