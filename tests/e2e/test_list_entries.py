"""List entries (/L): each names the file the system opens for it, and
nothing else."""
import base64
import errno
import json
import os
import threading

from harness import ZsTestCase


class ListEntries(ZsTestCase):
    def records(self, data):
        return [json.loads(line) for line in data.decode("utf-8").splitlines()]

    def checked(self, listing, args=(), cwd=None):
        """The exit status and the records of a /P:8 run over the list."""
        result = self.run_program(["/L", "/P:8", "/J"] + list(args), stdin=listing, cwd=cwd)
        return result.returncode, self.records(result.stdout)

    def test_dot_and_dot_dot_are_steps_not_names(self):
        # /I holds a mask against every name of an entry's path; "." and ".."
        # are no names, so "/I:.*" and "/I:.." pass nothing over here.
        self.write("src/bad.txt", b"M\xfcller")
        rows = [
            ("find's ./ prefix", b"./src/bad.txt\0", "/I:.*", self.work),
            ("a step up", b"../src/bad.txt\n", "/I:..", os.path.join(self.work, "src")),
        ]
        for name, listing, exclude, cwd in rows:
            with self.subTest(name):
                status, records = self.checked(listing, [exclude], cwd=cwd)
                self.assertEqual(status, 1)
                self.assertEqual([r["kind"] for r in records[:-1]], ["Text"])
                self.assertEqual(records[-1]["passed_over"], 0)

    def test_an_entry_names_the_file_the_system_opens(self):
        if self.windows:
            self.skipTest("POSIX resolves \"..\" after a link to where it leads")
        self.write("real/inner/keep", b"")
        self.write("real/x.txt", b"M\xfcller")
        self.write("real/deeper/y.txt", b"M\xfcller")
        self.write("x.txt", b"plain")
        self.write("sub/a.txt", b"plain")
        os.symlink("real/inner", os.path.join(self.work, "lnk"))
        rows = [
            # (entry, kind, the path shown)
            (b"lnk/../x.txt", "Text", "lnk/../x.txt"),
            # No "deeper" beside the link, only where it leads.
            (b"lnk/../deeper/y.txt", "Text", "lnk/../deeper/y.txt"),
            (b"./sub//./a.txt", "Text", "sub/a.txt"),
            (b"sub/../x.txt", "Text", "sub/../x.txt"),
        ]
        for entry, kind, shown in rows:
            with self.subTest(entry=entry):
                status, records = self.checked(entry + b"\n")
                path = os.path.join(self.work, shown)
                self.assertEqual((records[0]["kind"], records[0]["path"]["text"]), (kind, path))
                with open(path, "rb") as f:  # the path shown names the file read
                    self.assertEqual(status, 1 if b"\xfc" in f.read() else 0)
                self.assertEqual(records[0]["rel"]["text"], entry.decode())

    def test_an_entry_beyond_path_max_is_read(self):
        if self.windows:
            self.skipTest("PATH_MAX is a POSIX limit")
        # A current directory of about 2,900 bytes and an entry of about
        # 1,450 below it: their full path is longer than PATH_MAX (4,096),
        # each alone is not. Made relative to open directories.
        name = "d" * 200
        fd = os.open(self.work, os.O_RDONLY)
        depth = 0
        while depth < 21:
            os.mkdir(name, dir_fd=fd)
            inner = os.open(name, os.O_RDONLY, dir_fd=fd)
            os.close(fd)
            fd = inner
            depth += 1
            if depth == 14:
                cwd = os.path.join(self.work, *[name] * depth)
        out = os.open("f.txt", os.O_WRONLY | os.O_CREAT, dir_fd=fd)
        os.write(out, "\u00e4".encode("utf-8"))
        os.close(out)
        os.close(fd)
        entry = "/".join([name] * 7) + "/f.txt"
        status, records = self.checked(entry.encode() + b"\n", cwd=cwd)
        self.assertEqual(records[0]["kind"], "UTF-8")
        self.assertEqual(records[0]["path"]["text"], cwd + "/" + entry)
        self.assertEqual(status, 0)

    def test_a_utf16_entry_that_is_no_utf16_names_no_file(self):
        if self.windows:
            self.skipTest("Windows names are UTF-16 units, lone surrogates included")
        self.write("?.txt", b"x")
        self.write("\u00e4.txt", b"x")
        units = ["\ud800.txt", "\udcc3\udca4.txt"]
        listing = "\n".join(units).encode("utf-16", "surrogatepass")
        log = os.path.join(self.root, "out.log")
        result = self.run_program(["/L", "/P:8", "/J", "/E:" + log], stdin=listing)
        self.assertEqual(result.returncode, 2)
        records = self.records(result.stdout)
        self.assertEqual([r["kind"] for r in records[:-1]], ["Fehler", "Fehler"])
        # The JSON gives the units as the list held them (WTF-8), the path
        # and the log the entry with U+FFFD in place of each broken unit.
        self.assertEqual([base64.b64decode(r["rel"]["bytes"]) for r in records[:-1]],
                         [u.encode("utf-8", "surrogatepass") for u in units])
        shown = [os.path.join(self.work, "\ufffd.txt"), os.path.join(self.work, "\ufffd\ufffd.txt")]
        self.assertEqual([r["path"]["text"] for r in records[:-1]], shown)
        text = self.read(log).decode("utf-8-sig")
        self.assertEqual([l for l in text.split("\r\n") if l.startswith("Fehler")],
                         ['Fehler: "%s"' % path for path in shown])

    def test_devices_are_refused_as_lists_and_fifos_are_read(self):
        if self.windows:
            self.skipTest("devices and FIFOs of POSIX")
        self.write("a.txt", b"a")
        for device in ("/dev/zero", "/dev/urandom", "/dev/null", self.root):
            with self.subTest(device):
                result = self.run_program(["/L:" + device, "/P"])
                self.assertEqual(result.returncode, 4)
                self.assertIn('Die Liste "%s" konnte nicht gelesen werden!' % device, result.text())
                self.assertNotIn("Prüfe Dateien", result.text())
        fifo = os.path.join(self.root, "fifo")
        os.mkfifo(fifo)

        def feed():
            with open(fifo, "wb") as writer:
                writer.write(b"a.txt\n")

        writer = threading.Thread(target=feed)
        writer.start()
        status, records = self.checked(b"", ["/L:" + fifo])
        writer.join()
        self.assertEqual((status, [r["rel"]["text"] for r in records[:-1]]), (0, ["a.txt"]))

    def test_a_list_that_fails_part_way_keeps_what_was_checked_and_says_so(self):
        self.write("a.txt", b"a")
        self.write("b.txt", b"b")
        log = os.path.join(self.root, "out.log")
        env = self.faults(input_errno=errno.EIO, input_after=9)
        # The list breaks off within its second entry, which is not checked
        # as the piece it was cut to.
        result = self.run_program(["/L", "/P", "/E:" + log], stdin=b"a.txt\nb.txt\n", env=env)
        self.assertEqual(result.returncode, 4)
        message = "Die Liste \"Standardeingabe\" konnte nicht gelesen werden!"
        self.assertIn("\r\n%s\r\nGefundene Dateien: 1  |  Fehler: 0\r\n" % message, result.text())
        text = self.read(log).decode("utf-8-sig")
        self.assertIn("\r\n%s\r\nGefundene Dateien: 1  |  Fehler: 0\r\n" % message, text)
