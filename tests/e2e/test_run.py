"""A whole run: banner, settings, progress note, scan results, exit code."""
import os

from harness import ZsTestCase


class DefaultRun(ZsTestCase):
    def test_banner_between_empty_lines_then_settings_and_progress(self):
        self.write("a.txt", b"plain")
        result = self.run_program()
        self.assertEqual(result.returncode, 0)
        lines = result.lines(self.encoding())
        self.assertEqual(lines[0], "")
        self.assertTrue(lines[1].startswith(os.path.basename(self.exe) + " V1.03 ("), lines[1])
        self.assertTrue(lines[2].endswith("2013-2025"), lines[2])
        self.assertTrue(lines[3].startswith("    E-Mail: "), lines[3])
        self.assertEqual(lines[4], "")
        self.assertEqual(lines[5], 'Indatei: "*.txt"')
        self.assertEqual(lines[6], 'Logdatei: "%s"' % self.program_path(self.default_log()))
        self.assertEqual(lines[7], "Finde Formate: Text, Unicode, RTF, UTF-8, UTF-8-BOM")
        self.assertEqual(lines[8], "Unterverzeichnisse: Nein")
        self.assertEqual(lines[9], "")
        self.assertEqual(lines[10], "Prüfe Dateien...")

    def test_redirected_output_ends_lines_as_the_target_does(self):
        self.write("a.txt", b"x")
        out = self.run_program().stdout
        self.assert_console_line_ends(out)
        self.assertNotIn(b"\a", out)

    def encoding(self):
        # Redirected output is in the ANSI code page: wine's default is 1252.
        return "cp1252" if self.windows else "utf-8"
