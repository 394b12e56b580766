/*
 * Prints the German help page by page, stopping for a key when the next block would no longer fit
 * the window. ShowHelp words the blocks and passes each through HelpLine, which counts its lines
 * before printing it; one running count, shared by all calls, decides where a page ends.
 */
#include "app/help.h"

#include "LxKonsole/konsole.h"
#include "app/run_settings.h"
#include "common/ustring.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

// The first page starts part-filled: the banner stands above the help.
constexpr std::int32_t kFirstPageLineCount = 4;

// Counts CR LF pairs only, so a lone line feed in a help text would go uncounted and the page
// would run too long.
std::int32_t CountLineBreaks(const std::u16string& text) {
  std::int32_t count = 0;
  for (std::size_t at = text.find(u"\r\n"); at != std::u16string::npos;
       at = text.find(u"\r\n", at + 2)) {
    ++count;
  }
  return count;
}

}  // namespace

// `LineCount` is the caller's count of lines on the current page, updated with each call; it must
// be the same variable throughout one help text.
void HelpLine(const std::u16string& Text, std::int32_t& LineCount) {
  const std::int32_t lines = CountLineBreaks(Text) + 1;
  // The block is counted before it is printed, so a pause comes ahead of it and never splits it.
  // With a window of 25 lines the limit is 23: at a count of 22, a block of two lines makes 24,
  // the key is awaited, and the new page starts with a count of 2.
  LineCount += lines;
  // A script's run (/P), or one whose list comes on standard input, never
  // waits for a key.
  if (!NoWindow && KeyboardInUse() &&
      LineCount >= static_cast<std::int32_t>(WindowHeight) - 2) {
    ConsoleWrite(u"Taste drücken zum Fortsetzen...");
    ReadKeyChar();
    ConsoleWriteLn(u"");
    // The new page already owes the lines of the block printed below; starting at 0 would let it
    // grow too long.
    LineCount = lines;
  }
  ConsoleWriteLn(Text);
}

void ShowHelp(bool WithBeep) {
  std::int32_t LineCount = kFirstPageLineCount;
  if (WithBeep) ConsoleBeep();

  const std::u16string program = platform::FileNamePart(platform::ProgramPath());
  const std::u16string defaultLog = platform::ReplaceExtension(program, u".log");
  // Captures the count by reference, as a copy would lose the sum from one block to the next and
  // no page would ever fill.
  auto Line = [&LineCount](const std::u16string& text) { HelpLine(text, LineCount); };

  // The "=" of the argument lines stands in column 13 and every explanation
  // begins in column 16, continuation lines too.
  Line(u"Dieses Programm prüft, in welchem Zeichensatz Dateien gespeichert sind.");
  Line(u"Mögliche Formate sind: Text, Unicode, RTF und UTF8.");
  Line(u"");
  Line(FormatText(u"Syntax: %s [Indatei ...] [%s:Logdatei] [%s:Format] [%s] [%s|%s]",
                  {program, u"/E", u"/F", u"/V", u"/?", u"/H"}));
  Line(u"");
  // The blanks are reckoned for the text put in, not for "%s": "Indatei" has 7 characters and 5
  // blanks, a switch such as "/E" has 2 and 10, and both put the "=" in column 13. Continuation
  // lines need 15 blanks. They stay in the same block, joined by CR LF, so that an explanation is
  // not torn apart by a pause.
  Line(FormatText(u"%s     =  Es können beliebig viele Dateien oder Wildcards (*?) angegeben\r\n"
                  u"               werden. Wird nichts angegeben, wird \"*.txt\" angenommen.",
                  {u"Indatei"}));
  Line(FormatText(u"%s          =  Datei, in welche die Ergebnisse gespeichert werden sollen.\r\n"
                  u"               Wird keine angegeben, wird %s im Programmordner\r\n"
                  u"               angelegt.",
                  {u"/E", defaultLog}));
  Line(FormatText(u"%s          =  Es können bestimmte Formate gesucht werden:\r\n"
                  u"               t=Text, u=Unicode, 8=UTF-8, b=UTF-8-BOM, r=RTF (Standard=Alle gesetzt).",
                  {u"/F"}));
  Line(FormatText(u"%s          =  Es werden auch Unterverzeichnisse durchsucht.", {u"/V"}));
  Line(FormatText(u"%s oder %s  =  Zeigt diese Hilfe.", {u"/?", u"/H"}));
  Line(u"");
  Line(FormatText(u"Beispiel1: %s %s", {program, u"*.txt"}));
  Line(FormatText(u"Beispiel2: %s %s %s %s", {program, u"*.txt *.rtf", u"/E:test.log", u"/V"}));
  Line(FormatText(u"Beispiel3: %s %s %s", {program, u"*.htm *.rtf", u"/F:8bu"}));
  Line(u"");
  // The switches beyond the original ones, in a block of their own.
  Line(u"Zusätzliche Parameter:");
  Line(FormatText(u"%s          =  Prüfmodus für Skripte: keine Frage, Logdatei nur mit /E.\r\n"
                  u"               Exitcode (addiert): 1=Verstöße, 2=Fehler, 4=Aufruf oder Ausgabe.\r\n"
                  u"               Erlaubte Formate wie bei /F (Standard=8b; 8 erlaubt auch ASCII).",
                  {u"/P"}));
  Line(FormatText(u"%s          =  Übergeht Dateien und Verzeichnisse mit diesem Namen (mehrfach).",
                  {u"/I"}));
  Line(FormatText(u"%s          =  Prüft die Dateien aus einer Liste (Zeilen oder NUL-getrennt)\r\n"
                  u"               statt der Verzeichnisse; ohne Datei von der Standardeingabe.",
                  {u"/L"}));
  Line(FormatText(u"%s          =  Schreibt die Ergebnisse als JSON Lines (UTF-8) in eine Datei,\r\n"
                  u"               ohne Datei auf die Standardausgabe.",
                  {u"/J"}));
  Line(FormatText(u"%s          =  Anzahl der gleichzeitig gelesenen Dateien, 1 bis 64\r\n"
                  u"               (Standard: Prozessorkerne).",
                  {u"/T"}));
  Line(u"");
  Line(FormatText(u"Beispiel4: %s %s %s %s %s %s",
                  {program, u"*.txt", u"/V", u"/I:.git", u"/I:node_modules", u"/P:8"}));
  Line(FormatText(u"Beispiel5: git ls-files -z | %s %s %s", {program, u"/L", u"/P:8"}));
  Line(u"");
}
