#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/help.h"
#include "common/ustring.h"
#include "fake_console.h"
#include "test_util.h"

namespace {

const std::u16string kPrompt = u"Taste drücken zum Fortsetzen...\r\n";

// The help's nineteen lines, grouped as the fifteen texts that page together,
// then the block of the switches added since: fifteen lines in ten texts.
std::vector<std::u16string> HelpTexts() {
  const std::u16string p = platform::FileNamePart(platform::ProgramPath());
  const std::u16string log = platform::ReplaceExtension(p, u".log");
  return {
      u"Dieses Programm prüft, in welchem Zeichensatz Dateien gespeichert sind.\r\n",
      u"Mögliche Formate sind: Text, Unicode, RTF und UTF8.\r\n",
      u"\r\n",
      u"Syntax: " + p + u" [Indatei ...] [/E:Logdatei] [/F:Format] [/V] [/?|/H]\r\n",
      u"\r\n",
      u"Indatei     =  Es können beliebig viele Dateien oder Wildcards (*?) angegeben\r\n"
      u"               werden. Wird nichts angegeben, wird \"*.txt\" angenommen.\r\n",
      u"/E          =  Datei, in welche die Ergebnisse gespeichert werden sollen.\r\n"
      u"               Wird keine angegeben, wird " + log + u" im Programmordner\r\n"
      u"               angelegt.\r\n",
      u"/F          =  Es können bestimmte Formate gesucht werden:\r\n"
      u"               t=Text, u=Unicode, 8=UTF-8, b=UTF-8-BOM, r=RTF (Standard=Alle gesetzt).\r\n",
      u"/V          =  Es werden auch Unterverzeichnisse durchsucht.\r\n",
      u"/? oder /H  =  Zeigt diese Hilfe.\r\n",
      u"\r\n",
      u"Beispiel1: " + p + u" *.txt\r\n",
      u"Beispiel2: " + p + u" *.txt *.rtf /E:test.log /V\r\n",
      u"Beispiel3: " + p + u" *.htm *.rtf /F:8bu\r\n",
      u"\r\n",
      u"Zusätzliche Parameter:\r\n",
      u"/P          =  Prüfmodus für Skripte: keine Frage, Logdatei nur mit /E.\r\n"
      u"               Exitcode (addiert): 1=Verstöße, 2=Fehler, 4=Aufruf oder Ausgabe.\r\n"
      u"               Erlaubte Formate wie bei /F (Standard=8b; 8 erlaubt auch ASCII).\r\n",
      u"/I          =  Übergeht Dateien und Verzeichnisse mit diesem Namen (mehrfach).\r\n",
      u"/L          =  Prüft die Dateien aus einer Liste (Zeilen oder NUL-getrennt)\r\n"
      u"               statt der Verzeichnisse; ohne Datei von der Standardeingabe.\r\n",
      u"/J          =  Schreibt die Ergebnisse als JSON Lines (UTF-8) in eine Datei,\r\n"
      u"               ohne Datei auf die Standardausgabe.\r\n",
      u"/T          =  Anzahl der gleichzeitig gelesenen Dateien, 1 bis 64\r\n"
      u"               (Standard: Prozessorkerne).\r\n",
      u"\r\n",
      u"Beispiel4: " + p + u" *.txt /V /I:.git /I:node_modules /P:8\r\n",
      u"Beispiel5: git ls-files -z | " + p + u" /L /P:8\r\n",
      u"\r\n",
  };
}

// The help with the prompt before each of the given texts (1-based).
std::u16string HelpWithPrompts(const std::vector<int>& pausedBefore) {
  std::u16string out;
  int number = 0;
  for (const std::u16string& text : HelpTexts()) {
    ++number;
    for (int before : pausedBefore) {
      if (before == number) out += kPrompt;
    }
    out += text;
  }
  return out;
}

}  // namespace

TEST(ShowHelp, WholeTextToTheByte) {
  FakeConsole fake;  // redirected: no window
  FakeConsoleScope scope(fake);
  ShowHelp(false);
  EXPECT_EQ(U8(fake.output), U8(HelpWithPrompts({})));
  EXPECT_EQ(fake.beeps, 0);
  // Nineteen lines, then fifteen of the block, none of them wider than 79
  // columns, so that none wraps in an 80-column console.
  std::size_t lines = 0;
  for (std::size_t at = fake.output.find(u"\r\n"); at != std::u16string::npos;
       at = fake.output.find(u"\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, 34u);
  const std::u16string block = fake.output.substr(fake.output.find(u"Zusätzliche Parameter:"));
  for (std::size_t start = 0, end; (end = block.find(u"\r\n", start)) != std::u16string::npos;
       start = end + 2) {
    EXPECT_LE(end - start, 79u) << U8(block.substr(start, end - start));
  }
}

TEST(ShowHelp, ProgramNameAndLogNameFollowTheProgram) {
  const std::u16string p = platform::FileNamePart(platform::ProgramPath());
  FakeConsole fake;
  FakeConsoleScope scope(fake);
  ShowHelp(false);
  // The test program itself: zscheck_tests, with ".exe" on Windows.
  EXPECT_EQ(U8(platform::ReplaceExtension(p, u"")), "zscheck_tests");
  EXPECT_NE(fake.output.find(u"wird zscheck_tests.log im Programmordner"), std::u16string::npos);
}

TEST(ShowHelp, BeepsOnceBeforeTheFirstLine) {
  FakeConsole fake;
  fake.SetWindow(80, 25);
  fake.Type(u"xx");
  FakeConsoleScope scope(fake);
  ShowHelp(true);
  EXPECT_EQ(fake.beeps, 1);
  EXPECT_EQ(U8(fake.output), U8(u"<BEEP>" + HelpWithPrompts({15})));
}

TEST(ShowHelp, PagesByWindowHeight) {
  struct Row {
    const char* name;
    int height;  // 0: no window
    std::vector<int> pausedBefore;
  } rows[] = {
      {"25 rows: the empty line after the examples waits", 25, {15}},
      {"26 rows: the block's heading waits", 26, {16}},
      {"41 rows: no pause", 41, {}},
      {"20 rows: pauses before the /? line and after the /T lines", 20, {10, 22}},
      {"7 rows: the first text already waits", 7, {1, 5, 7, 8, 11, 15, 17, 19, 21, 24}},
      {"2 rows: every text waits", 2, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                       14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
      {"no window never pauses", 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeConsole fake;
    if (row.height > 0) fake.SetWindow(80, static_cast<std::int16_t>(row.height));
    // A release and a mouse record give no character: a pause passes them by.
    for (int i = 0; i < 30; ++i) {
      fake.input.push_back(FakeConsole::Other(platform::InputKind::kMouse));
      fake.input.push_back(FakeConsole::Key(u'k'));
    }
    FakeConsoleScope scope(fake);
    ShowHelp(false);
    EXPECT_EQ(U8(fake.output), U8(HelpWithPrompts(row.pausedBefore)));
    EXPECT_EQ(fake.input.size(), 2 * (30 - row.pausedBefore.size()));
  }
}

TEST(HelpLine, CountsEveryCrLfPair) {
  struct Row {
    const char* name;
    std::u16string text;
    std::int32_t added;
  } rows[] = {
      {"empty text", u"", 1},
      {"one line", u"abc", 1},
      {"two lines", u"a\r\nb", 2},
      {"pairs only", u"\r\n\r\n", 3},
      {"a pair between stray CR and LF", u"\r\r\n\n", 2},
      {"LF CR is no pair", u"\n\r", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeConsole fake;
    FakeConsoleScope scope(fake);
    std::int32_t count = 10;
    HelpLine(row.text, count);
    EXPECT_EQ(count, 10 + row.added);
    EXPECT_EQ(U8(fake.output), U8(row.text + u"\r\n"));
  }
}

TEST(HelpLine, PauseRestartsTheCountWithThisText) {
  FakeConsole fake;
  fake.SetWindow(80, 10);  // pause at 8 lines
  fake.Type(u"q");
  FakeConsoleScope scope(fake);
  std::int32_t count = 6;
  HelpLine(u"a", count);  // 7: below the threshold
  EXPECT_EQ(count, 7);
  HelpLine(u"b\r\nc", count);  // 9: waits first
  EXPECT_EQ(count, 2);
  EXPECT_EQ(U8(fake.output), U8(u"a\r\n" + kPrompt + u"b\r\nc\r\n"));
  EXPECT_TRUE(fake.input.empty());
}
