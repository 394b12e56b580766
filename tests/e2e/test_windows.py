"""What only the Windows build meets (run under wine): file names that
Windows takes for devices, directory links back to an ancestor, and masks
that name a folder. The fixtures are made from the Linux side, as files
written there or unpacked from an archive are."""
import os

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
