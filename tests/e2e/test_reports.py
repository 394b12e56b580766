"""Reports for CI (/R), quiet runs (/Q) and files as arguments (/D): what a
build server or a commit hook sees."""
import glob
import json
import os
import re
import shutil
import subprocess
import tempfile
import urllib.parse

from harness import TIMEOUT, ZsTestCase

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# A tree with a file of every kind; the violations of /P (8b) and where
# their first offending byte stands (line, column).
TREE = {
    "ascii.txt": b"plain\n",
    "empty.txt": b"",
    "latin.txt": b"eins\nzw\xe4i\n",
    "bom.txt": b"\xef\xbb\xbfmit Marke\n",
    "utf8.txt": "gr\u00fc\u00df\n".encode("utf-8"),
    "wide.txt": b"\xff\xfeh\x00i\x00",
    "doc.txt": b"{\\rtf1 x}",
    # The offending byte far beyond the first chunk a run reads.
    "sub/late.txt": b"x" * 70000 + b"\n" * 3 + b"ab\xfc\n",
}
VIOLATIONS = {
    "latin.txt": ("zscheck/text-8bit", 2),
    "wide.txt": ("zscheck/unicode", 1),
    "doc.txt": ("zscheck/rtf", 1),
    "sub/late.txt": ("zscheck/text-8bit", 4),
}


def sarif_validator():
    """The SARIF multitool that scripts/install-deps.sh installs with npm."""
    try:
        root = subprocess.run(["npm", "root", "-g"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=60).stdout.decode().strip()
    except (OSError, subprocess.TimeoutExpired):
        return None
    found = glob.glob(os.path.join(root, "@microsoft", "sarif-multitool", "node_modules", "@microsoft",
                                   "sarif-multitool-linux", "Sarif.Multitool"))
    found += glob.glob(os.path.join(root, "@microsoft", "sarif-multitool-linux", "Sarif.Multitool"))
    return found[0] if found else None


class Reports(ZsTestCase):
    def run_full(self, args, stdin=b"", cwd=None, env=None):
        """Standard output and standard error apart."""
        command = (["wine"] if self.windows else []) + [self.exe] + list(args)
        environment = dict(os.environ, WINEDEBUG="-all")
        if not self.windows:
            environment.pop("LANG", None)
            environment["LC_ALL"] = "C.UTF-8"
        environment.update(env or {})
        return subprocess.run(command, cwd=cwd or self.work, input=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=environment, timeout=TIMEOUT)

    def make_tree(self):
        for name, data in TREE.items():
            self.write(name, data)

    def unreadable(self, name):
        """A file the program finds and cannot read: a dangling link on
        Linux; the Windows build sees it as a file that is not there."""
        if self.windows:
            self.skipTest("no unreadable file that wine presents as a file")
        os.symlink("nowhere", os.path.join(self.work, name))

    # -- the formats ---------------------------------------------------------
    def github(self, data):
        """(command, properties, message) of each workflow command."""
        commands = []
        for line in data.decode("utf-8").split("\n")[:-1]:
            match = re.fullmatch(r"::(\w+)( [^:]*)?::(.*)", line)
            self.assertIsNotNone(match, line)
            properties = {}
            for pair in (match.group(2) or "").strip().split(","):
                if pair:
                    key, value = pair.split("=", 1)
                    properties[key] = urllib.parse.unquote(value)
            commands.append((match.group(1), properties, urllib.parse.unquote(match.group(3))))
        return commands

    def sarif_results(self, document):
        run = document["runs"][0]
        rules = [rule["id"] for rule in run["tool"]["driver"]["rules"]]
        found = {}
        for result in run["results"]:
            self.assertEqual(rules[result["ruleIndex"]], result["ruleId"])
            location = result["locations"][0]["physicalLocation"]
            uri = location["artifactLocation"]["uri"]
            if "uriBaseId" in location["artifactLocation"]:
                self.assertEqual(location["artifactLocation"]["uriBaseId"], "%SRCROOT%")
                path = urllib.parse.unquote(uri)
            else:
                path = uri
            found[path] = (result["ruleId"], location["region"]["startLine"], result["level"])
        return found

    def test_every_format_names_each_violation_where_it_is(self):
        self.make_tree()
        sarif = os.path.join(self.root, "out.sarif")
        gitlab = os.path.join(self.root, "cq.json")
        gnu = os.path.join(self.root, "gnu.txt")
        result = self.run_full(["/V", "/P", "/R:github", "/R:sarif:" + self.program_path(sarif),
                                "/R:gitlab:" + self.program_path(gitlab),
                                "/R:gnu:" + self.program_path(gnu)])
        self.assertEqual(result.returncode, 1)
        # GitHub: one command per violation, the summary last.
        commands = self.github(result.stdout)
        self.assertEqual(commands[-1][0], "notice")
        self.assertIn("Verstöße: 4", commands[-1][2])
        found = {props["file"]: (cmd, int(props["line"]), msg) for cmd, props, msg in commands[:-1]}
        self.assertEqual({k: v[1] for k, v in found.items()},
                         {k: v[1] for k, v in VIOLATIONS.items()})
        self.assertTrue(all(v[0] == "error" for v in found.values()))
        self.assertIn("erlaubt: ASCII-Text, UTF-8, UTF-8-BOM", found["latin.txt"][2])
        # SARIF: the same results, relative to the start directory.
        with open(sarif, encoding="utf-8") as f:
            document = json.load(f)
        results = self.sarif_results(document)
        self.assertEqual(results, {k: (v[0], v[1], "error") for k, v in VIOLATIONS.items()})
        run = document["runs"][0]
        self.assertEqual(run["columnKind"], "unicodeCodePoints")
        self.assertTrue(run["originalUriBaseIds"]["%SRCROOT%"]["uri"].startswith("file:///"))
        self.assertTrue(run["invocations"][0]["executionSuccessful"])
        # GitLab Code Quality: an array with a fingerprint each.
        with open(gitlab, encoding="utf-8") as f:
            issues = json.load(f)
        self.assertEqual({i["location"]["path"]: (i["check_name"], i["location"]["lines"]["begin"])
                          for i in issues}, VIOLATIONS)
        self.assertEqual(len({i["fingerprint"] for i in issues}), len(issues))
        self.assertEqual({i["severity"] for i in issues}, {"major"})
        # GNU: path:line:column: error: message.
        with open(gnu, encoding="utf-8") as f:
            lines = f.read().splitlines()
        parsed = {m.group(1): (int(m.group(2)), m.group(4))
                  for m in (re.fullmatch(r"(.*?):(\d+):(\d+): (error|warning): .*", l) for l in lines)}
        self.assertEqual({k: v[0] for k, v in parsed.items()}, {k: v[1] for k, v in VIOLATIONS.items()})
        # A second run gives the same fingerprints.
        again = os.path.join(self.root, "again.json")
        self.run_full(["/V", "/P", "/R:gitlab:" + self.program_path(again)])
        with open(again, encoding="utf-8") as f:
            self.assertEqual([i["fingerprint"] for i in json.load(f)], [i["fingerprint"] for i in issues])

    def test_without_check_mode_the_reports_hold_what_is_not_utf8(self):
        self.make_tree()
        result = self.run_full(["/V", "/R:gnu"])
        self.assertEqual(result.returncode, 0)
        names = sorted(line.split(":")[0] for line in result.stdout.decode("utf-8").splitlines())
        self.assertEqual(names, sorted(VIOLATIONS))
        # No question: standard output is the report's.
        self.assertNotIn("(J/N)", result.stderr.decode("utf-8", "replace"))

    def test_unreadable_files_are_errors_of_their_own(self):
        self.write("a.txt", b"a")
        self.unreadable("gone.txt")
        os.mkfifo(os.path.join(self.work, "pipe.txt"))
        result = self.run_full(["/P", "/R:gitlab", "/J:" + os.path.join(self.root, "out.json")])
        self.assertEqual(result.returncode, 2)
        issues = json.loads(result.stdout)
        self.assertEqual([(i["location"]["path"], i["severity"], i["check_name"]) for i in issues],
                         [("gone.txt", "blocker", "zscheck/unreadable"),
                          ("pipe.txt", "blocker", "zscheck/unreadable")])
        # With the reason where the reading knows it.
        self.assertEqual([i["description"] for i in issues],
                         ["Fehler: die Datei wurde nicht gefunden",
                          "Fehler: kein Zugriff auf die Datei, oder sie ist keine gewöhnliche Datei"])
        with open(os.path.join(self.root, "out.json"), encoding="utf-8") as f:
            records = [json.loads(line) for line in f]
        self.assertEqual({r["rel"]["text"]: r["error"] for r in records[:-1]},
                         {"a.txt": None, "gone.txt": "not_found", "pipe.txt": "access_denied"})

    def test_names_that_need_escaping_come_through(self):
        if self.windows:
            self.skipTest("names with line breaks and colons are POSIX names")
        names = ["a,b.txt", "c:d.txt", "p%25q.txt", "line\r\nbreak.txt", "mit leer.txt", "\u00fcml.txt"]
        for name in names:
            self.write(name, b"\xe4")
        raw = os.path.join(os.fsencode(self.work), b"raw\xff.txt")
        with open(raw, "wb") as f:
            f.write(b"\xe4")
        sarif = os.path.join(self.root, "out.sarif")
        result = self.run_full(["/P", "/R:github", "/R:sarif:" + sarif])
        commands = self.github(result.stdout)
        self.assertEqual(sorted(p["file"] for _, p, _ in commands[:-1]),
                         sorted(names + ["raw\ufffd.txt"]))
        with open(sarif, encoding="utf-8") as f:
            self.assertEqual(sorted(self.sarif_results(json.load(f))), sorted(names + ["raw\ufffd.txt"]))
        for fmt in ("gitlab", "gnu"):
            with self.subTest(fmt=fmt):
                out = self.run_full(["/P", "/R:" + fmt]).stdout.decode("utf-8")
                for name in names:
                    shown = name.replace("\r", "?").replace("\n", "?") if fmt == "gnu" else name
                    self.assertIn(shown if fmt == "gnu" else json.dumps(shown, ensure_ascii=False), out)

    def test_sarif_passes_the_validator(self):
        validator = sarif_validator()
        if validator is None:
            if os.environ.get("ZSCHECK_REQUIRE_SARIF_VALIDATOR"):
                self.fail("the SARIF multitool is not installed (scripts/install-deps.sh test)")
            self.skipTest("the SARIF multitool is not installed")
        self.make_tree()
        self.write("\u00fc ber,1.txt", b"\xe4")
        if not self.windows:
            self.unreadable("gone.txt")
        sarif = os.path.join(self.root, "out.sarif")
        self.run_full(["/V", "/P", "/R:sarif:" + self.program_path(sarif)])
        checked = os.path.join(self.root, "validated.sarif")
        subprocess.run([validator, "validate", sarif, "-o", checked, "--rule-kind", "Sarif;Gh"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        with open(checked, encoding="utf-8-sig") as f:
            findings = json.load(f)["runs"][0].get("results", [])
        self.assertEqual([(r["ruleId"], r["message"]) for r in findings], [])

    def test_a_run_that_fails_still_leaves_whole_documents(self):
        self.make_tree()
        sarif = os.path.join(self.root, "out.sarif")
        gitlab = os.path.join(self.root, "cq.json")
        # The walk runs out of memory when it opens the first subdirectory.
        result = self.run_with_faults("enomem:dir", ["/V", "/P", "/R:sarif:" + sarif,
                                                     "/R:gitlab:" + gitlab])
        self.assertEqual(result.returncode & 4, 4)
        with open(sarif, encoding="utf-8") as f:
            document = json.load(f)
        self.assertFalse(document["runs"][0]["invocations"][0]["executionSuccessful"])
        with open(gitlab, encoding="utf-8") as f:
            self.assertIsInstance(json.load(f), list)

    def test_two_outputs_that_would_mix_are_refused(self):
        rows = [
            (["/R:sarif", "/R:sarif:x.sarif"], '"/R:sarif" und "/R:sarif"'),
            (["/R:gnu", "/J"], '"/J" und "/R:gnu"'),
            (["/R:gnu", "/R:github"], '"/R:gnu" und "/R:github"'),
        ]
        for args, pair in rows:
            with self.subTest(args=args):
                result = self.run_full(args + ["/P"])
                self.assertEqual(result.returncode, 4)
                text = (result.stdout + result.stderr).decode("utf-8" if not self.windows else "cp1252")
                self.assertIn("Die Parameter %s passen nicht zusammen!" % pair, text)
                self.assertFalse(os.path.exists(os.path.join(self.work, "x.sarif")))

    # -- quiet ----------------------------------------------------------------
    def test_quiet_says_nothing_when_nothing_is_wrong(self):
        self.write("a.txt", b"a")
        self.write("b.txt", "\u00e4".encode("utf-8"))
        result = self.run_full(["/P", "/Q"])
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))

    def test_quiet_shows_only_what_is_wrong(self):
        self.write("a.txt", b"a")
        self.write("bad.txt", b"\xe4")
        result = self.run_full(["/P:8", "/Q"])
        self.assertEqual(result.returncode, 1)
        lines = result.stdout.decode("utf-8" if not self.windows else "cp1252").splitlines()
        self.assertEqual(len(lines), 3, lines)
        self.assertTrue(lines[0].startswith('Text: "') and lines[0].endswith('bad.txt" (Zeile 1)'))
        self.assertEqual(lines[1:], ["Gefundene Dateien: 2  |  Fehler: 0", "Verstöße: 1  |  Exitcode: 1"])
        # With a report on standard output, the report names the files.
        result = self.run_full(["/P:8", "/Q", "/R:gnu"])
        self.assertEqual(result.stdout.decode("utf-8").splitlines(),
                         ["bad.txt:1:1: error: " + self.github_free_message(result)])

    def github_free_message(self, result):
        line = result.stdout.decode("utf-8").splitlines()[0]
        return line.split(": error: ", 1)[1]

    def test_partners_and_nothing_checked(self):
        self.write("a.txt", b"a")
        result = self.run_full(["/Q"])
        self.assertEqual(result.returncode, 0)
        self.assertIn('Der Parameter "/Q" braucht "/P"!', result.stdout.decode("utf-8", "replace"))
        self.assertEqual(self.run_full(["/Q", "/P:8", "/Y"]).returncode, 4)
        # A check that checked nothing does not pass; a list that names no
        # file that matches does.
        self.assertEqual(self.run_full(["*.md", "/P"]).returncode, 4)
        self.assertEqual(self.run_full(["*.md", "/P", "/L"], stdin=b"a.txt\n").returncode, 0)
        self.assertEqual(self.run_full(["*.md", "/P", "/D", "a.txt"]).returncode, 0)

    # -- files as arguments -------------------------------------------------
    def test_files_after_d_are_taken_as_they_stand(self):
        self.write("sub dir/\u00fcml.txt", b"\xe4")
        self.write("-lead.txt", b"a")
        rows = [
            ("a path with a space, a slash and an umlaut", ["sub dir/\u00fcml.txt"], 1,
             ["sub dir/\u00fcml.txt"], False),
            ("a leading minus", ["-lead.txt"], 0, [], False),
            ("no files at all", [], 0, [], False),
            # POSIX only: on Windows a leading "/" names the root of the drive.
            ("a leading slash is an absolute path", ["/nonexistent/x.txt"], 2,
             ["/nonexistent/x.txt"], True),
            ("switches after /D are files", ["/V", "/P"], 2, ["/V", "/P"], True),
        ]
        for name, files, status, reported, posix_only in rows:
            if posix_only and self.windows:
                continue
            with self.subTest(name):
                result = self.run_full(["/P:8", "/R:gnu", "/D"] + files)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual([line.split(":1:1: ")[0]
                                  for line in result.stdout.decode("utf-8").splitlines()], reported)

    def test_d_with_l_or_v_is_refused(self):
        for args, pair in ((["/V", "/D", "a.txt"], '"/D" und "/V"'),
                           (["/L", "/D", "a.txt"], '"/D" und "/L"')):
            with self.subTest(args=args):
                result = self.run_full(["/P"] + args)
                self.assertEqual(result.returncode, 4)
                text = (result.stdout + result.stderr).decode("utf-8" if not self.windows else "cp1252")
                self.assertIn("Die Parameter %s passen nicht zusammen!" % pair, text)

    def test_pre_commit_runs_the_hook_of_this_repository(self):
        if self.windows:
            self.skipTest("the commit-hook framework runs on Linux here")
        pre_commit = shutil.which("pre-commit")
        if pre_commit is None:
            self.skipTest("pre-commit is not installed")
        if not os.path.exists(os.path.join(SOURCE, ".git")):
            self.skipTest("the source tree is no git repository")
        bindir = os.path.dirname(self.exe)
        os.rename(self.exe, os.path.join(bindir, "zscheck"))
        env = dict(os.environ, PATH=bindir + os.pathsep + os.environ["PATH"],
                   PRE_COMMIT_HOME=os.path.join(self.root, "cache"), LC_ALL="C.UTF-8",
                   GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t", GIT_COMMITTER_NAME="t",
                   GIT_COMMITTER_EMAIL="t@t")
        env.pop("LANG", None)
        repo = os.path.join(self.root, "repo")
        os.mkdir(repo)

        def git(*args):
            subprocess.run(["git"] + list(args), cwd=repo, env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        git("init", "-q")
        self.write("sub dir/\u00fcml aut.txt", "gr\u00fc\u00df\n".encode("utf-8"), base=repo)
        git("add", ".")
        ok = subprocess.run([pre_commit, "try-repo", SOURCE, "zscheck"], cwd=repo, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        self.assertEqual(ok.returncode, 0, ok.stdout.decode("utf-8", "replace"))
        self.write("latin.txt", b"gr\xfc\xdf\n", base=repo)
        git("add", "latin.txt")
        bad = subprocess.run([pre_commit, "try-repo", SOURCE, "zscheck"], cwd=repo, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        self.assertNotEqual(bad.returncode, 0)
        self.assertIn("latin.txt", bad.stdout.decode("utf-8", "replace"))
