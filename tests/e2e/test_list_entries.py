"""List entries (/L): each names the file the system opens for it, and
nothing else."""
import json
import os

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
