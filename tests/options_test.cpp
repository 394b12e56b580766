/*
 * Runs argument lists through ParseOptions and compares the result, the settings and the console
 * text with a table of expected outcomes. A row pairs its arguments with an Outcome built by Runs,
 * HelpOnly or Unknown, and Check parses them and picks the comparisons that fit that outcome. The
 * parser's results arrive in the global RunSettings, so it has to be reset before a row is tried.
 * The last test goes the other way: it fills RunSettings by hand and compares the block that
 * ShowSettings prints.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/help.h"
#include "app/options.h"
#include "app/run_settings.h"
#include "common/ustring.h"
#include "fake_console.h"
#include "test_util.h"

namespace {

using Args = std::vector<std::u16string>;

// Where "\" is no path delimiter it is an ordinary character of a name.
constexpr bool kBackslashDelimits = platform::kPathDelimiter == u'\\';

// The log beside the program, as with no /E.
std::u16string DefaultLog() { return platform::ReplaceExtension(platform::ProgramPath(), u".log"); }

// The kinds a run lists, as the letters of /F name them; unreadable files
// are always among them.
std::uint8_t Listed(const char* letters) {
  TCharsetKinds kinds;
  kinds.Include(ckError);
  // Order and repetition of letters make no difference, and a letter without a case adds nothing:
  // "8bu" and "ub8" give the same bits.
  for (const char* c = letters; *c != '\0'; ++c) {
    switch (*c) {
      case 't': kinds.Include(ckText); break;
      case 'u': kinds.Include(ckUnicode); break;
      case 'r': kinds.Include(ckRtf); break;
      case '8': kinds.Include(ckUtf8); break;
      case 'b': kinds.Include(ckUtf8Bom); break;
    }
  }
  return kinds.bits;
}
const std::uint8_t kAll = Listed("tur8b");

// Takes the help from ShowHelp itself, so the expectations follow a change of its wording. It
// opens a console scope of its own, and Check calls it only after closing the scope around the
// parser.
std::u16string HelpText() {
  FakeConsole fake;
  FakeConsoleScope scope(fake);
  ShowHelp(false);
  return fake.output;
}

// Holds one of two shapes, chosen by run: the settings count only when it is true, unknown only
// when it is false. The defaults are the settings expected when no arguments are given.
struct Outcome {
  bool run = true;
  // A run: the settings read. An empty log stands for the default.
  std::u16string masks = u"*.txt";
  std::u16string log;
  std::uint8_t filter = kAll;
  bool recurse = false;
  // No run: the switch reported as unknown; empty for a help request.
  std::u16string unknown;
};

Outcome Runs(std::u16string masks, std::u16string log, std::uint8_t filter, bool recurse) {
  Outcome o;
  o.masks = std::move(masks);
  o.log = std::move(log);
  o.filter = filter;
  o.recurse = recurse;
  return o;
}
// Leaves unknown empty, which is how Check tells a help request from an unknown switch.
Outcome HelpOnly() {
  Outcome o;
  o.run = false;
  return o;
}
// The item is given as the message shows it, with its second character upper-cased: the argument
// "/x" is expected as "/X". It must not be empty, or Check would expect plain help.
Outcome Unknown(std::u16string item) {
  Outcome o;
  o.run = false;
  o.unknown = std::move(item);
  return o;
}

struct Row {
  const char* name;
  Args arguments;
  Outcome expected;
};

void Check(const Row& row) {
  SCOPED_TRACE(row.name);
  // Without this reset a row would start from what the one before left behind: after "/V" the
  // recursion would still be on for a row that expects it off.
  RunSettings = TRunSettings();
  FakeConsole fake;
  bool result = false;
  {
    // The inner block ends the redirection before HelpText sets up its own; fake outlives it, so
    // its output can still be read below.
    FakeConsoleScope scope(fake);
    result = ParseOptions(row.arguments);
  }
  const Outcome& e = row.expected;
  // A fatal failure leaves only this function; the loop in the calling test goes on with the next
  // row.
  ASSERT_EQ(result, e.run);
  if (e.run) {
    EXPECT_EQ(U8(RunSettings.InputMasks), U8(e.masks));
    EXPECT_EQ(U8(RunSettings.LogFileName), U8(e.log.empty() ? DefaultLog() : e.log));
    EXPECT_EQ(RunSettings.FormatFilter.bits, e.filter);
    EXPECT_EQ(RunSettings.Recurse, e.recurse);
    // A successful parse has to stay silent, so stray help or an error message fails the row even
    // when the settings are right.
    EXPECT_EQ(U8(fake.output), "");
  } else if (e.unknown.empty()) {
    EXPECT_EQ(fake.beeps, 0);
    EXPECT_EQ(U8(fake.output), U8(HelpText()));
  } else {
    EXPECT_EQ(fake.beeps, 1);
    // The beep is checked twice, by its count and by its place in the output: it comes first, then
    // the whole help, then the message. For "/Y" the last line is: Der Parameter "/Y" existiert
    // nicht!
    EXPECT_EQ(U8(fake.output), U8(u"<BEEP>" + HelpText() + u"Der Parameter \"" + e.unknown +
                                  u"\" existiert nicht!\r\n"));
  }
}

}  // namespace

TEST(ParseOptions, Switches) {
  const Row rows[] = {
      {"no arguments", {}, Runs(u"*.txt", u"", kAll, false)},
      {"/V", {u"*.txt", u"/V"}, Runs(u"*.txt", u"", kAll, true)},
      {"/v", {u"/v"}, Runs(u"*.txt", u"", kAll, true)},
      {"/?", {u"/?"}, HelpOnly()},
      {"/H", {u"/H"}, HelpOnly()},
      {"/h", {u"/h"}, HelpOnly()},
      {"/HELP is no help request", {u"/HELP"}, Unknown(u"/HELP")},
      {"/help is reported as delivered", {u"/help"}, Unknown(u"/Help")},
      {"/VX is not /V", {u"/VX"}, Unknown(u"/VX")},
      {"unknown lower-case switch", {u"/x"}, Unknown(u"/X")},
      {"help first ends the walk", {u"/?", u"/X"}, HelpOnly()},
      {"unknown first ends the walk", {u"/X", u"/?"}, Unknown(u"/X")},
      {"only the first unknown is reported", {u"/Y", u"/Z"}, Unknown(u"/Y")},
      {"settings before an unknown switch do not matter", {u"/V", u"/Y"}, Unknown(u"/Y")},
      {"a mask with a slash", {u"dir/*.txt"}, Unknown(u"/*.txt")},
      {"switch character alone", {u"/"}, Unknown(u"/")},
  };
  for (const Row& row : rows) Check(row);
}

// After "/E" one colon is dropped and ".log" is added if the rest has no extension: "/E::x" gives
// ":x.log", while "x." counts as having one and stays. In "a.b\c" the dot counts only where "\" is
// an ordinary character; where it delimits, the name is "c" and gets ".log".
TEST(ParseOptions, LogFile) {
  const Row rows[] = {
      {"/e:x", {u"/e:x"}, Runs(u"*.txt", u"x.log", kAll, false)},
      {"name without extension", {u"/E:ergebnis"}, Runs(u"*.txt", u"ergebnis.log", kAll, false)},
      {"name with extension", {u"/E:ergebnis.txt"}, Runs(u"*.txt", u"ergebnis.txt", kAll, false)},
      {"no colon", {u"/Etest.log"}, Runs(u"*.txt", u"test.log", kAll, false)},
      {"/EX is /E with X", {u"/EX"}, Runs(u"*.txt", u"X.log", kAll, false)},
      {"trailing dot is an extension", {u"/E:x."}, Runs(u"*.txt", u"x.", kAll, false)},
      {"only one colon is removed", {u"/E::x"}, Runs(u"*.txt", u":x.log", kAll, false)},
      {"dot before the last delimiter",
       {u"/E:a.b\\c"},
       Runs(u"*.txt", kBackslashDelimits ? u"a.b\\c.log" : u"a.b\\c", kAll, false)},
      {"/E alone gives the default", {u"/E"}, Runs(u"*.txt", u"", kAll, false)},
      {"/E: gives the default", {u"/E:"}, Runs(u"*.txt", u"", kAll, false)},
      {"a later /E replaces an earlier", {u"/E:a", u"/e:b"}, Runs(u"*.txt", u"b.log", kAll, false)},
      {"a later empty /E too", {u"/E:a", u"/E"}, Runs(u"*.txt", u"", kAll, false)},
      {"blanks inside the name stay", {u"/E:mein log"}, Runs(u"*.txt", u"mein log.log", kAll, false)},
  };
  for (const Row& row : rows) Check(row);
}

// The filter becomes everything only if no known letter was found at all: "/F:xt?" selects text
// alone, "/F:xyz" selects all kinds.
TEST(ParseOptions, FormatLetters) {
  const Row rows[] = {
      {"/f:t", {u"/f:t"}, Runs(u"*.txt", u"", Listed("t"), false)},
      {"/FT without colon", {u"/FT"}, Runs(u"*.txt", u"", Listed("t"), false)},
      {"/F:8bu", {u"/F:8bu"}, Runs(u"*.txt", u"", Listed("8bu"), false)},
      {"every letter", {u"/F:TURB8"}, Runs(u"*.txt", u"", kAll, false)},
      {"only one colon is removed", {u"/F::8"}, Runs(u"*.txt", u"", Listed("8"), false)},
      {"several /F add up", {u"/F:t", u"/fr"}, Runs(u"*.txt", u"", Listed("tr"), false)},
      {"unknown letters are ignored", {u"/F:xt?"}, Runs(u"*.txt", u"", Listed("t"), false)},
      {"only unknown letters select all", {u"/F:xyz"}, Runs(u"*.txt", u"", kAll, false)},
      {"/F alone selects all", {u"/F"}, Runs(u"*.txt", u"", kAll, false)},
  };
  for (const Row& row : rows) Check(row);
}

// The masks end up in one string, joined by " | ". "a|b" is first split at the bar and then joined
// again, so it comes out as "a | b". If only blanks are given, the default "*.txt" remains.
TEST(ParseOptions, Masks) {
  const Row rows[] = {
      {"two masks", {u"*.txt", u"*.rtf"}, Runs(u"*.txt | *.rtf", u"", kAll, false)},
      {"the same mask twice", {u"*.txt", u"*.txt"}, Runs(u"*.txt | *.txt", u"", kAll, false)},
      {"inner blanks stay", {u" my file*.txt "}, Runs(u"my file*.txt", u"", kAll, false)},
      {"bar inside an argument", {u"a|b"}, Runs(u"a | b", u"", kAll, false)},
      {"masks around switches", {u"*.htm", u"/V", u"*.rtf"}, Runs(u"*.htm | *.rtf", u"", kAll, true)},
      {"mask glued to a switch", {u"a.txt/v"}, Runs(u"a.txt", u"", kAll, true)},
      {"blank arguments", {u"  ", u""}, Runs(u"*.txt", u"", kAll, false)},
  };
  for (const Row& row : rows) Check(row);
}

// "/" is both switch character and path delimiter on POSIX: there /E takes
// the rest of its argument, while on Windows the same argument is cut.
TEST(ParseOptions, SlashInLogPath) {
  // Where "/" is not the path delimiter, "/E:/tmp/result.log" falls into "/E:", "/Tmp" and
  // "/Result.log". The first is accepted as an empty log name, and the second ends the walk as
  // unknown.
  const bool posix = platform::kPathDelimiter == u'/';
  const Row rows[] = {
      {"absolute path",
       {u"/E:/tmp/result.log"},
       posix ? Runs(u"*.txt", u"/tmp/result.log", kAll, false) : Unknown(u"/Tmp")},
      {"relative path gets .log",
       {u"/e:../out/r"},
       posix ? Runs(u"*.txt", u"../out/r.log", kAll, false) : Unknown(u"/Out")},
      {"after a mask",
       {u"*.txt/E:/a/b.log", u"/v"},
       posix ? Runs(u"*.txt", u"/a/b.log", kAll, true) : Unknown(u"/A")},
      {"other switches split as before", {u"/F:tu/V"}, Runs(u"*.txt", u"", Listed("tu"), true)},
  };
  for (const Row& row : rows) Check(row);
}

// The formats are listed in a fixed order, not in that of the letters: "8bu" prints as Unicode,
// UTF-8, UTF-8-BOM. The error kind is set in these filters too, yet the expected text does not
// name it.
TEST(ShowSettings, Block) {
  struct SettingsRow {
    const char* name;
    std::u16string masks, log;
    std::uint8_t filter;
    bool recurse;
    std::u16string expected;
  } rows[] = {
      {"defaults", u"*.txt", u"/p/zscheck.log", kAll, false,
       u"Indatei: \"*.txt\"\r\nLogdatei: \"/p/zscheck.log\"\r\n"
       u"Finde Formate: Text, Unicode, RTF, UTF-8, UTF-8-BOM\r\nUnterverzeichnisse: Nein\r\n\r\n"},
      {"a selection", u"*.txt | *.rtf", u"C:\\Prüf\\x.log", Listed("8bu"), true,
       u"Indatei: \"*.txt | *.rtf\"\r\nLogdatei: \"C:\\Prüf\\x.log\"\r\n"
       u"Finde Formate: Unicode, UTF-8, UTF-8-BOM\r\nUnterverzeichnisse: Ja\r\n\r\n"},
      {"one kind", u"a", u"b", Listed("t"), false,
       u"Indatei: \"a\"\r\nLogdatei: \"b\"\r\nFinde Formate: Text\r\nUnterverzeichnisse: Nein\r\n\r\n"},
  };
  for (const SettingsRow& row : rows) {
    SCOPED_TRACE(row.name);
    RunSettings = TRunSettings();
    RunSettings.InputMasks = row.masks;
    RunSettings.LogFileName = row.log;
    RunSettings.FormatFilter.bits = row.filter;
    RunSettings.Recurse = row.recurse;
    FakeConsole fake;
    // Declared after fake, so it is destroyed first and the console is never redirected to an
    // object that is gone.
    FakeConsoleScope scope(fake);
    ShowSettings();
    EXPECT_EQ(U8(fake.output), U8(row.expected));
  }
  // Puts the defaults back, so the last row's settings do not reach a test that runs later in the
  // same process.
  RunSettings = TRunSettings();
}
