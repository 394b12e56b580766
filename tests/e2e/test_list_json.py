"""Lists of files (/L) and JSON Lines output (/J): zscheck inside other
tools."""
import base64
import json
import os
import shutil
import subprocess

from harness import TIMEOUT, ZsTestCase

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class ListAndJson(ZsTestCase):
    def encoding(self):
        return "cp1252" if self.windows else "utf-8"

    def run_full(self, args, stdin=b"", cwd=None):
        """Standard output and standard error apart."""
        command = (["wine"] if self.windows else []) + [self.exe] + list(args)
        env = dict(os.environ, WINEDEBUG="-all")
        if not self.windows:
            env.pop("LANG", None)
            env["LC_ALL"] = "C.UTF-8"
        return subprocess.run(command, cwd=cwd or self.work, input=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env, timeout=TIMEOUT)

    def records(self, data):
        lines = data.decode("utf-8").split("\n")
        self.assertEqual(lines[-1], "")  # every record ends with LF
        return [json.loads(line) for line in lines[:-1]]

    def path_of(self, field):
        if "text" in field:
            return field["text"]
        raw = base64.b64decode(field["bytes"])
        return os.fsdecode(raw) if not self.windows else raw.decode("utf-8", "surrogatepass")

    def test_entries_directories_missing_and_masks(self):
        self.write("a.txt", b"a")
        self.write("sub/b.txt", "\u00e4".encode("utf-8"))
        self.write("c.dat", b"c")
        os.mkdir(os.path.join(self.work, "module"))
        listing = b"a.txt\nsub/b.txt\nc.dat\nmodule\nmissing.txt\n"
        result = self.run_full(["/L", "/P", "/J"], stdin=listing)
        self.assertEqual(result.returncode, 2)  # missing.txt cannot be read
        records = self.records(result.stdout)
        files = [(r["kind"], r["rel"]["text"]) for r in records[:-1]]
        self.assertEqual(files, [("Text", "a.txt"), ("UTF-8", "sub/b.txt"), ("Text", "c.dat"),
                                 ("Fehler", "missing.txt")])
        self.assertEqual(records[-1]["passed_over"], 1)
        self.assertEqual(records[-1]["checked"], 4)
        err = self.console(result.stderr, self.encoding())
        self.assertIn('Indatei: "*"\r\n', err)
        self.assertIn("Liste: Standardeingabe\r\n", err)
        self.assertIn("Übergangen: 1 Verzeichnisse, 0 Dateien\r\n", err)
        # Masks filter the entries by their name; the list file is named.
        list_file = self.write("list.lst", listing, base=self.root)
        result = self.run_full(["*.txt", "/L:" + self.program_path(list_file), "/P"])
        out = self.console(result.stdout, self.encoding())
        self.assertIn('Indatei: "*.txt"\r\n', out)
        self.assertIn('Liste: "%s"\r\n' % self.program_path(list_file), out)
        self.assertIn("Gefundene Dateien: 3  |  Fehler: 1", out)

    def test_every_form_of_a_list_checks_the_same_files(self):
        self.write("a.txt", b"a")
        self.write("b c.txt", b"b")
        names = ["a.txt", "b c.txt"]
        forms = {
            "LF": "\n".join(names).encode() + b"\n",
            "CR LF": "\r\n".join(names).encode() + b"\r\n",
            "NUL": b"\0".join(n.encode() for n in names),
            "NUL at the end": b"\0".join(n.encode() for n in names) + b"\0",
            "UTF-16 LE": "\r\n".join(names).encode("utf-16"),  # with its mark
        }
        for name, listing in forms.items():
            with self.subTest(form=name):
                list_file = self.write("list", listing, base=self.root)
                result = self.run_full(["/L:" + self.program_path(list_file), "/J:-"])
                records = self.records(result.stdout)
                self.assertEqual([r["rel"]["text"] for r in records[:-1]], names)

    def test_empty_unreadable_and_conflicting_lists(self):
        result = self.run_full(["/L", "/P"], stdin=b"")
        self.assertEqual(result.returncode, 0)
        self.assertIn("Es wurden keine entsprechenden Dateien gefunden!",
                      self.console(result.stdout, self.encoding()))
        missing = self.program_path(os.path.join(self.root, "no-list"))
        result = self.run_full(["/L:" + missing, "/P"])
        self.assertEqual(result.returncode, 4)
        out = self.console(result.stdout, self.encoding())
        self.assertIn('Die Liste "%s" konnte nicht gelesen werden!' % missing, out)
        self.assertNotIn("Prüfe Dateien", out)
        result = self.run_full(["/L", "/V", "/P"])
        self.assertEqual(result.returncode, 4)
        self.assertTrue(self.console(result.stdout, self.encoding()).endswith(
            '\r\n\r\nDie Parameter "/L" und "/V" passen nicht zusammen!\r\n'))

    def test_excludes_apply_to_every_name_of_an_entry(self):
        self.write("node_modules/x/a.txt", b"a")
        self.write("src/a.txt", b"a")
        result = self.run_full(["/L", "/I:node_modules", "/J"],
                               stdin=b"node_modules/x/a.txt\nsrc/a.txt\n")
        records = self.records(result.stdout)
        self.assertEqual([r["rel"]["text"] for r in records[:-1]], ["src/a.txt"])
        self.assertEqual(records[-1]["passed_over"], 1)

    def test_json_offsets_and_lines(self):
        self.write("cp1252.txt", "M\u00fcller\n".encode("cp1252"))
        self.write("late.txt", b"a" * (300 * 1024) + "\u00e4".encode("utf-8"))
        self.write("cut.txt", b"ab\r\ncd\r\n\xe2\x82")
        self.write("crlf.txt", b"one\r\ntwo\r\nthr\xe9e\r\n")
        result = self.run_full(["/J", "/P:8"])
        self.assertEqual(result.returncode, 1)
        records = {r["rel"]["text"]: r for r in self.records(result.stdout)[:-1]}
        facts = {name: (r["kind"], r["detail"], r["first_non_ascii"], r["first_invalid"],
                        r["line"], r["violation"]) for name, r in records.items()}
        self.assertEqual(facts, {
            "cp1252.txt": ("Text", "8bit", 1, 1, 1, True),
            "late.txt": ("UTF-8", None, 300 * 1024, None, None, False),
            "cut.txt": ("Text", "8bit", 8, 8, 3, True),
            "crlf.txt": ("Text", "8bit", 13, 13, 3, True),
        })
        self.assertEqual(records["late.txt"]["size"], 300 * 1024 + 2)

    def test_json_on_standard_output_leaves_the_console_text_on_standard_error(self):
        self.write("a.txt", b"a")
        self.write("b.txt", "M\u00fcller".encode("cp1252"))
        plain = self.run_full(["/P"])
        with_json = self.run_full(["/P", "/J"])
        self.assertEqual(with_json.stderr, plain.stdout)
        self.assertEqual(with_json.returncode, plain.returncode)
        records = self.records(with_json.stdout)
        self.assertEqual([r["type"] for r in records], ["file", "file", "summary"])
        self.assertEqual(records[-1]["exit"], 1)
        self.assertEqual(records[-1]["counts"]["Text"], 2)
        self.assertEqual(records[-1]["ascii"], 1)

    def test_json_file_is_skipped_and_one_that_cannot_be_made(self):
        self.write("a.txt", b"a")
        out = os.path.join(self.work, "out.txt")
        result = self.run_full(["/J:" + self.program_path(out), "/P"])
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.count(b"Gefundene Dateien: 1"), 1)
        records = self.records(self.read(out))
        self.assertEqual([r["rel"]["text"] for r in records[:-1]], ["a.txt"])
        # A directory cannot be the JSON file.
        target = self.program_path(self.root)
        result = self.run_full(["/J:" + target, "/P"])
        self.assertEqual(result.returncode, 4)
        text = self.console(result.stdout, self.encoding())
        self.assertIn('Die Datei "%s" konnte nicht geschrieben werden!' % target, text)
        self.assertNotIn("Prüfe Dateien", text)

    def test_names_are_kept_exactly(self):
        if self.windows:
            # Outside code page 1252: kept as they are in the JSON text.
            name = "\u03a9\u4e2d.txt"
        else:
            name = os.fsdecode(b"raw\xff\n.txt")  # a raw byte and a line feed
        self.write(name, b"x")
        result = self.run_full(["/J"])
        records = self.records(result.stdout)
        field = records[0]["path"]
        path = self.path_of(field)
        if self.windows:
            self.assertEqual(field, {"text": self.program_path(os.path.join(self.work, name))})
        else:
            self.assertIn("bytes", field)
            with open(path, "rb") as f:  # the decoded bytes name the fixture
                self.assertEqual(f.read(), b"x")

    def test_git_ls_files_of_this_repository(self):
        git = shutil.which("git")
        if self.windows or not git or not os.path.exists(os.path.join(SOURCE, ".git")):
            self.skipTest("needs git and this repository's work tree")
        listing = subprocess.run([git, "ls-files", "-z"], cwd=SOURCE, stdout=subprocess.PIPE,
                                 check=True).stdout
        result = self.run_full(["/L", "/P:8", "/J"], stdin=listing, cwd=SOURCE)
        records = self.records(result.stdout)
        self.assertEqual(len(records) - 1, listing.count(b"\0"))
        self.assertEqual(records[-1]["errors"], 0)
        self.assertIn(result.returncode, (0, 1))
