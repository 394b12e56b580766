#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/help.h"
#include "common/ustring.h"
#include "fake_console.h"
#include "test_util.h"

namespace {

const std::u16string kPrompt = u"Taste drücken zum Fortsetzen...\r\n";

// The whole help as a redirected run writes it, with "{p}" for the program's
// name and "{log}" for the default log's: the nineteen lines, then the block
// of the switches added since. One golden text, so that a change of the help
// is one change here.
constexpr char16_t kGolden[] =
    u"Dieses Programm prüft, in welchem Zeichensatz Dateien gespeichert sind.\n"
    u"Mögliche Formate sind: Text, Unicode, RTF und UTF8.\n"
    u"\n"
    u"Syntax: {p} [Indatei ...] [/E:Logdatei] [/F:Format] [/V] [/?|/H]\n"
    u"\n"
    u"Indatei     =  Es können beliebig viele Dateien oder Wildcards (*?) angegeben\n"
    u"               werden. Wird nichts angegeben, wird \"*.txt\" angenommen.\n"
    u"/E          =  Datei, in welche die Ergebnisse gespeichert werden sollen.\n"
    u"               Wird keine angegeben, wird {log} im Programmordner\n"
    u"               angelegt.\n"
    u"/F          =  Es können bestimmte Formate gesucht werden:\n"
    u"               t=Text, u=Unicode, 8=UTF-8, b=UTF-8-BOM, r=RTF (Standard=Alle gesetzt).\n"
    u"/V          =  Es werden auch Unterverzeichnisse durchsucht.\n"
    u"/? oder /H  =  Zeigt diese Hilfe.\n"
    u"\n"
    u"Beispiel1: {p} *.txt\n"
    u"Beispiel2: {p} *.txt *.rtf /E:test.log /V\n"
    u"Beispiel3: {p} *.htm *.rtf /F:8bu\n"
    u"\n"
    u"Zusätzliche Parameter:\n"
    u"/P          =  Prüfmodus für Skripte: keine Frage, Logdatei nur mit /E.\n"
    u"               Exitcode (addiert): 1=Verstöße, 2=Fehler, 4=Aufruf oder Ausgabe\n"
    u"               falsch oder nichts geprüft. Erlaubte Formate wie bei /F\n"
    u"               (Standard=8b; 8 erlaubt auch ASCII); x=Binärdateien übergehen,\n"
    u"               s=verdächtige Zeichen sind Verstöße.\n"
    u"/I          =  Übergeht Dateien und Verzeichnisse mit diesem Namen (mehrfach).\n"
    u"/L          =  Prüft die Dateien aus einer Liste (Zeilen oder NUL-getrennt)\n"
    u"               statt der Verzeichnisse; ohne Datei von der Standardeingabe.\n"
    u"/J          =  Schreibt die Ergebnisse als JSON Lines (UTF-8) in eine Datei,\n"
    u"               ohne Datei auf die Standardausgabe.\n"
    u"/T          =  Anzahl gleichzeitig gelesener Dateien, 1 bis 64.\n"
    u"/R          =  Bericht für CI im Format github, sarif, gnu oder gitlab; mit\n"
    u"               :Datei in eine Datei, sonst auf die Standardausgabe (mehrfach).\n"
    u"/Q          =  Still (mit /P): nur Verstöße und Fehler, sonst keine Ausgabe.\n"
    u"/D          =  Alle folgenden Argumente sind Dateien, genau wie angegeben\n"
    u"               (für Commit-Hooks); /D steht als eigenes Argument zuletzt.\n"
    u"/K          =  Konvertiert nach UTF-8, 8=ohne BOM (Standard), b=mit BOM: mit /P\n"
    u"               die Verstöße, sonst alles außer UTF-8 und ASCII. Ohne /W wird\n"
    u"               nur gezeigt, was konvertiert würde.\n"
    u"/W          =  Schreibt die Konvertierung (/K) in die Dateien.\n"
    u"/C          =  Quelle für /K: Codepage für 8-Bit-Text (windows-1252, ibm850,\n"
    u"               iso-8859-15, ibm437, macintosh, windows-1250, iso-8859-2,\n"
    u"               windows-1251, koi8-r, ibm866), auto=erkannte Codepage;\n"
    u"               utf-16le oder utf-16be für UTF-16 ohne BOM.\n"
    u"\n"
    u"Beispiel4: {p} *.txt /V /I:.git /I:node_modules /P:8\n"
    u"Beispiel5: git ls-files -z | {p} /L /P:8\n"
    u"\n";

// The golden text for this program, lines ended by CR LF.
std::u16string Golden() {
  const std::u16string p = platform::FileNamePart(platform::ProgramPath());
  const std::u16string log = platform::ReplaceExtension(p, u".log");
  std::u16string text;
  for (std::u16string_view rest = kGolden; !rest.empty();) {
    if (rest.substr(0, 3) == u"{p}") {
      text += p;
      rest.remove_prefix(3);
    } else if (rest.substr(0, 5) == u"{log}") {
      text += log;
      rest.remove_prefix(5);
    } else {
      if (rest.front() == u'\n') text += u'\r';
      text += rest.front();
      rest.remove_prefix(1);
    }
  }
  return text;
}

// The output cut at the prompts: the pages as the window shows them.
std::vector<std::u16string> Pages(const std::u16string& output) {
  std::vector<std::u16string> pages(1);
  for (std::size_t at = 0; at < output.size();) {
    if (output.compare(at, kPrompt.size(), kPrompt) == 0) {
      pages.emplace_back();
      at += kPrompt.size();
    } else {
      pages.back() += output[at++];
    }
  }
  return pages;
}

std::int32_t Lines(const std::u16string& text) {
  std::int32_t count = 0;
  for (std::size_t at = text.find(u"\r\n"); at != std::u16string::npos;
       at = text.find(u"\r\n", at + 2)) {
    ++count;
  }
  return count;
}

}  // namespace

TEST(ShowHelp, WholeTextToTheByte) {
  FakeConsole fake;  // redirected: no window, so no pause either
  fake.Type(u"k");
  FakeConsoleScope scope(fake);
  ShowHelp(false);
  EXPECT_EQ(U8(fake.output), U8(Golden()));
  EXPECT_EQ(fake.beeps, 0);
  EXPECT_EQ(fake.input.size(), 1u);
}

// The block of the added switches fits a console of 80 columns without a
// wrap (the nineteen lines above it are as they always were).
TEST(ShowHelp, AddedLinesFitEightyColumns) {
  const std::u16string help = Golden();
  const std::size_t block = help.find(u"Zusätzliche Parameter:");
  ASSERT_NE(block, std::u16string::npos);
  for (std::size_t at = block; at < help.size();) {
    const std::size_t end = help.find(u"\r\n", at);
    EXPECT_LE(end - at, 79u) << U8(help.substr(at, end - at));
    at = end + 2;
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
  fake.Type(u"xx");
  FakeConsoleScope scope(fake);
  ShowHelp(true);
  EXPECT_EQ(fake.beeps, 1);
  EXPECT_EQ(U8(fake.output), U8(u"<BEEP>" + Golden()));
}

// Whatever the help holds: in a window, no page holds more lines than the
// window shows below the prompt (the first page shares it with the banner's
// four lines), each pause takes one key, and the text is the same.
TEST(ShowHelp, PagesFitTheWindow) {
  for (const int height : {12, 20, 25, 26, 40, 80}) {
    SCOPED_TRACE(height);
    FakeConsole fake;
    fake.SetWindow(80, static_cast<std::int16_t>(height));
    // A release and a mouse record give no character: a pause passes them by.
    for (int i = 0; i < 60; ++i) {
      fake.input.push_back(FakeConsole::Other(platform::InputKind::kMouse));
      fake.input.push_back(FakeConsole::Key(u'k'));
    }
    FakeConsoleScope scope(fake);
    ShowHelp(false);
    const std::vector<std::u16string> pages = Pages(fake.output);
    std::u16string joined;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      joined += pages[i];
      const std::int32_t shown = Lines(pages[i]) + (i == 0 ? 4 : 0);
      EXPECT_LE(shown, height - 3) << "page " << i;
    }
    EXPECT_EQ(U8(joined), U8(Golden()));
    EXPECT_EQ(fake.input.size(), 2 * (60 - (pages.size() - 1)));
    if (height == 80) {
      EXPECT_EQ(pages.size(), 1u);
    }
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
