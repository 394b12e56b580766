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

std::u16string HelpText() {
  FakeConsole fake;
  FakeConsoleScope scope(fake);
  ShowHelp(false);
  return fake.output;
}

struct Outcome {
  bool run = true;
  // A run: the settings read. An empty log stands for the default.
  std::u16string masks = u"*.txt";
  std::u16string log;
  std::uint8_t filter = 0x3F;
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
Outcome HelpOnly() {
  Outcome o;
  o.run = false;
  return o;
}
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
  RunSettings = TRunSettings();
  FakeConsole fake;
  bool result = false;
  {
    FakeConsoleScope scope(fake);
    result = ParseOptions(row.arguments);
  }
  const Outcome& e = row.expected;
  ASSERT_EQ(result, e.run);
  if (e.run) {
    EXPECT_EQ(U8(RunSettings.InputMasks), U8(e.masks));
    EXPECT_EQ(U8(RunSettings.LogFileName), U8(e.log.empty() ? DefaultLog() : e.log));
    EXPECT_EQ(RunSettings.FormatFilter.bits, e.filter);
    EXPECT_EQ(RunSettings.Recurse, e.recurse);
    EXPECT_EQ(U8(fake.output), "");
  } else if (e.unknown.empty()) {
    EXPECT_EQ(fake.beeps, 0);
    EXPECT_EQ(U8(fake.output), U8(HelpText()));
  } else {
    EXPECT_EQ(fake.beeps, 1);
    EXPECT_EQ(U8(fake.output), U8(u"<BEEP>" + HelpText() + u"Der Parameter \"" + e.unknown +
                                  u"\" existiert nicht!\r\n"));
  }
}

}  // namespace

TEST(ParseOptions, Switches) {
  const Row rows[] = {
      {"no arguments", {}, Runs(u"*.txt", u"", 0x3F, false)},
      {"/V", {u"*.txt", u"/V"}, Runs(u"*.txt", u"", 0x3F, true)},
      {"/v", {u"/v"}, Runs(u"*.txt", u"", 0x3F, true)},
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
      {"settings before an unknown switch do not matter", {u"/V", u"/Q"}, Unknown(u"/Q")},
      {"a mask with a slash", {u"dir/*.txt"}, Unknown(u"/*.txt")},
      {"switch character alone", {u"/"}, Unknown(u"/")},
  };
  for (const Row& row : rows) Check(row);
}

TEST(ParseOptions, LogFile) {
  const Row rows[] = {
      {"/e:x", {u"/e:x"}, Runs(u"*.txt", u"x.log", 0x3F, false)},
      {"name without extension", {u"/E:ergebnis"}, Runs(u"*.txt", u"ergebnis.log", 0x3F, false)},
      {"name with extension", {u"/E:ergebnis.txt"}, Runs(u"*.txt", u"ergebnis.txt", 0x3F, false)},
      {"no colon", {u"/Etest.log"}, Runs(u"*.txt", u"test.log", 0x3F, false)},
      {"/EX is /E with X", {u"/EX"}, Runs(u"*.txt", u"X.log", 0x3F, false)},
      {"trailing dot is an extension", {u"/E:x."}, Runs(u"*.txt", u"x.", 0x3F, false)},
      {"only one colon is removed", {u"/E::x"}, Runs(u"*.txt", u":x.log", 0x3F, false)},
      {"dot before the last delimiter",
       {u"/E:a.b\\c"},
       Runs(u"*.txt", kBackslashDelimits ? u"a.b\\c.log" : u"a.b\\c", 0x3F, false)},
      {"/E alone gives the default", {u"/E"}, Runs(u"*.txt", u"", 0x3F, false)},
      {"/E: gives the default", {u"/E:"}, Runs(u"*.txt", u"", 0x3F, false)},
      {"a later /E replaces an earlier", {u"/E:a", u"/e:b"}, Runs(u"*.txt", u"b.log", 0x3F, false)},
      {"a later empty /E too", {u"/E:a", u"/E"}, Runs(u"*.txt", u"", 0x3F, false)},
      {"blanks inside the name stay", {u"/E:mein log"}, Runs(u"*.txt", u"mein log.log", 0x3F, false)},
  };
  for (const Row& row : rows) Check(row);
}

TEST(ParseOptions, FormatLetters) {
  const Row rows[] = {
      {"/f:t", {u"/f:t"}, Runs(u"*.txt", u"", 0x03, false)},
      {"/FT without colon", {u"/FT"}, Runs(u"*.txt", u"", 0x03, false)},
      {"/F:8bu", {u"/F:8bu"}, Runs(u"*.txt", u"", 0x35, false)},
      {"every letter", {u"/F:TURB8"}, Runs(u"*.txt", u"", 0x3F, false)},
      {"only one colon is removed", {u"/F::8"}, Runs(u"*.txt", u"", 0x11, false)},
      {"several /F add up", {u"/F:t", u"/fr"}, Runs(u"*.txt", u"", 0x0B, false)},
      {"unknown letters are ignored", {u"/F:xt?"}, Runs(u"*.txt", u"", 0x03, false)},
      {"only unknown letters select all", {u"/F:xyz"}, Runs(u"*.txt", u"", 0x3F, false)},
      {"/F alone selects all", {u"/F"}, Runs(u"*.txt", u"", 0x3F, false)},
  };
  for (const Row& row : rows) Check(row);
}

TEST(ParseOptions, Masks) {
  const Row rows[] = {
      {"two masks", {u"*.txt", u"*.rtf"}, Runs(u"*.txt | *.rtf", u"", 0x3F, false)},
      {"the same mask twice", {u"*.txt", u"*.txt"}, Runs(u"*.txt | *.txt", u"", 0x3F, false)},
      {"inner blanks stay", {u" my file*.txt "}, Runs(u"my file*.txt", u"", 0x3F, false)},
      {"bar inside an argument", {u"a|b"}, Runs(u"a | b", u"", 0x3F, false)},
      {"masks around switches", {u"*.htm", u"/V", u"*.rtf"}, Runs(u"*.htm | *.rtf", u"", 0x3F, true)},
      {"mask glued to a switch", {u"a.txt/v"}, Runs(u"a.txt", u"", 0x3F, true)},
      {"blank arguments", {u"  ", u""}, Runs(u"*.txt", u"", 0x3F, false)},
  };
  for (const Row& row : rows) Check(row);
}

// "/" is both switch character and path delimiter on POSIX: there /E takes
// the rest of its argument, while on Windows the same argument is cut.
TEST(ParseOptions, SlashInLogPath) {
  const bool posix = platform::kPathDelimiter == u'/';
  const Row rows[] = {
      {"absolute path",
       {u"/E:/tmp/result.log"},
       posix ? Runs(u"*.txt", u"/tmp/result.log", 0x3F, false) : Unknown(u"/Tmp")},
      {"relative path gets .log",
       {u"/e:../out/r"},
       posix ? Runs(u"*.txt", u"../out/r.log", 0x3F, false) : Unknown(u"/Out")},
      {"after a mask",
       {u"*.txt/E:/a/b.log", u"/v"},
       posix ? Runs(u"*.txt", u"/a/b.log", 0x3F, true) : Unknown(u"/A")},
      {"other switches split as before", {u"/F:tu/V"}, Runs(u"*.txt", u"", 0x07, true)},
  };
  for (const Row& row : rows) Check(row);
}

TEST(ShowSettings, Block) {
  struct SettingsRow {
    const char* name;
    std::u16string masks, log;
    std::uint8_t filter;
    bool recurse;
    std::u16string expected;
  } rows[] = {
      {"defaults", u"*.txt", u"/p/zscheck.log", 0x3F, false,
       u"Indatei: \"*.txt\"\r\nLogdatei: \"/p/zscheck.log\"\r\n"
       u"Finde Formate: Text, Unicode, RTF, UTF-8, UTF-8-BOM\r\nUnterverzeichnisse: Nein\r\n\r\n"},
      {"a selection", u"*.txt | *.rtf", u"C:\\Prüf\\x.log", 0x35, true,
       u"Indatei: \"*.txt | *.rtf\"\r\nLogdatei: \"C:\\Prüf\\x.log\"\r\n"
       u"Finde Formate: Unicode, UTF-8, UTF-8-BOM\r\nUnterverzeichnisse: Ja\r\n\r\n"},
      {"one kind", u"a", u"b", 0x03, false,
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
    FakeConsoleScope scope(fake);
    ShowSettings();
    EXPECT_EQ(U8(fake.output), U8(row.expected));
  }
  RunSettings = TRunSettings();
}
