/*
 * Checks how command-line text becomes file items and switch items, from the raw line down to the
 * single item. CutCommandLine cuts a line into arguments, the join and split helpers deal with the
 * "|" separator, and TParamClass sorts the pieces into two lists. Most tests are tables: the
 * helpers below copy the lists of a TParamClass into plain string vectors, so that a row compares
 * a whole list, its order and its length at once.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LxParameter/command_line.h"
#include "LxParameter/parameter.h"
#include "test_util.h"

namespace {

using Strings = std::vector<std::string>;
using Args = std::vector<std::u16string>;

// Items are numbered from 1 up to and including the count. Starting at 0 would put an empty string
// in front, since an index out of range reads as empty.
Strings Files(const TParamClass& params) {
  Strings items;
  for (int i = 1; i <= params.DateienCount(); ++i) items.push_back(U8(params.Dateien(i)));
  return items;
}

// Items keep their switch character, so expected values are written as "/V", not "V".
Strings Switches(const TParamClass& params) {
  Strings items;
  for (int i = 1; i <= params.ParameterCount(); ++i) items.push_back(U8(params.Parameter(i)));
  return items;
}

Strings U8All(const Args& texts) {
  Strings out;
  for (const std::u16string& text : texts) out.push_back(U8(text));
  return out;
}

const TCharSet kSlash{u'/'};

}  // namespace

// The same rows are split once as command-line arguments and once as a list
// handed in by the caller; the two differ only where a "|" stands inside an
// element, which only the command line splits.
TEST(TParamClass, SplitsArgumentsIntoFileAndSwitchItems) {
  // An element is cut before each switch character; what stands before the first is a file item,
  // and the rest are switches. "c:/dir/x.txt" thus gives the file "c:" and the switches "/Dir" and
  // "/X.txt". Pieces are trimmed, and empty file items vanish: "x||y|" on the command line leaves
  // "x" and "y".
  struct Row {
    const char* name;
    Args arguments;
    Strings files;
    Strings switches;
    std::optional<Strings> listFiles = std::nullopt;  // from a caller's list, where that differs
  } rows[] = {
      {"mask and switch", {u"*.txt", u"/V"}, {"*.txt"}, {"/V"}},
      {"two masks and /E", {u"*.txt", u"*.rtf", u"/E:test.log"}, {"*.txt", "*.rtf"}, {"/E:test.log"}},
      {"second character upper-cased", {u"*.htm", u"*.rtf", u"/f:8bu"}, {"*.htm", "*.rtf"}, {"/F:8bu"}},
      {"switch glued to a file item", {u"a.txt/E:x"}, {"a.txt"}, {"/E:x"}},
      {"two switches in one argument", {u"/F:tu/V"}, {}, {"/F:tu", "/V"}},
      {"backslashes stay", {u"/e:c:\\temp\\x.log"}, {}, {"/E:c:\\temp\\x.log"}},
      {"only the text before the first switch is a file item", {u"c:/dir/x.txt"}, {"c:"}, {"/Dir", "/X.txt"}},
      {"switch character alone at the end", {u"x/"}, {"x"}, {"/"}},
      {"two lone switch characters", {u"//"}, {}, {"/", "/"}},
      {"question mark has no upper case", {u"/?"}, {}, {"/?"}},
      {"separator inside an argument", {u"a|b"}, {"a", "b"}, {}, Strings{"a|b"}},
      {"separators alone", {u"||", u"x||y|"}, {"x", "y"}, {}, Strings{"||", "x||y|"}},
      {"argument of blanks only is dropped", {u"   ", u"a.txt"}, {"a.txt"}, {}},
      {"no arguments", {}, {}, {}},
      {"blanks around an item go, inner blanks stay", {u"  my file.txt  "}, {"my file.txt"}, {}},
      {"blanks before a switch", {u"a.txt   /v  "}, {"a.txt"}, {"/V"}},
      {"control characters are trimmed too", {u"\t/v\x01"}, {}, {"/V"}},
      {"digit and colon stay", {u"/8", u"/:x"}, {}, {"/8", "/:x"}},
      {"only the second character is upper-cased", {u"/help"}, {}, {"/Help"}},
      {"locale upper-casing", {u"/ärger"}, {}, {"/Ärger"}},
      {"no single upper-case form", {u"/ßx"}, {}, {"/ßx"}},
      {"file items keep their case", {u"Abc.TXT"}, {"Abc.TXT"}, {}},
      // U+012F shares its low byte with "/": only codes below 256 are members.
      {"wide character is never a switch character", {u"a\u012Fb"}, {"a\u012Fb"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TParamClass fromCommandLine = TParamClass::FromArguments(row.arguments, kSlash, true);
    EXPECT_EQ(Files(fromCommandLine), row.files);
    EXPECT_EQ(Switches(fromCommandLine), row.switches);
    if (row.arguments.empty()) continue;  // an empty list means the process's command line
    const TParamClass fromList(row.arguments, kSlash, true);
    // Rows without a "|" leave listFiles unset and expect the same files both ways. The switches
    // have no such alternative, because they must agree for each row.
    EXPECT_EQ(Files(fromList), row.listFiles.value_or(row.files));
    EXPECT_EQ(Switches(fromList), row.switches);
  }
}

TEST(TParamClass, ReadsOutOfRangeAsEmpty) {
  const TParamClass none = TParamClass::FromArguments({}, kSlash, true);
  EXPECT_EQ(none.DateienCount(), 0);
  EXPECT_EQ(none.ParameterCount(), 0);
  EXPECT_EQ(none.Dateien(1), u"");
  EXPECT_EQ(none.Parameter(1), u"");

  const TParamClass params = TParamClass::FromArguments({u"a", u"b", u"/x"}, kSlash, true);
  // There are two file items, so 3 is the first index past the end; 0 is wrong as well, because
  // counting starts at 1.
  for (int index : {0, -1, 3, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(params.Dateien(index), u"");
  }
  // Only one switch was given, so here 2 is already out of range.
  for (int index : {0, -1, 2}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(params.Parameter(index), u"");
  }
  // Valid indexes must still deliver, the last file item included; otherwise an object that
  // returned nothing at all would pass the checks above.
  EXPECT_EQ(params.Dateien(2), u"b");
  EXPECT_EQ(params.Parameter(1), u"/X");
}

TEST(TParamClass, CallerChoosesSwitchCharactersAndUpperCasing) {
  // With false as the last argument "/v" keeps its lower case. "-" is not in the set, so "-x" is
  // an ordinary file item.
  const TParamClass asGiven = TParamClass::FromArguments({u"/v", u"-x"}, kSlash, false);
  EXPECT_EQ(Switches(asGiven), (Strings{"/v"}));
  EXPECT_EQ(Files(asGiven), (Strings{"-x"}));

  // Both characters cut, and each switch keeps the one it began with: "a-b/c" becomes "a", "-B"
  // and "/C".
  const TParamClass twoChars = TParamClass::FromArguments({u"a-b/c"}, TCharSet{u'-', u'/'}, true);
  EXPECT_EQ(Files(twoChars), (Strings{"a"}));
  EXPECT_EQ(Switches(twoChars), (Strings{"-B", "/C"}));
}

// The options reader names "E" here where "/" is also the path delimiter, so
// that a log path keeps its delimiters.
TEST(TParamClass, RestOfElementSwitchKeepsItsSlashes) {
  // A switch with one of these letters runs to the end of its own argument, so later slashes and
  // bars belong to it. Text before it is split as usual: "a|b/E:/x|y" gives the files "a" and "b"
  // and the switch "/E:/x|y". Both cases are listed because the rows use both.
  const TCharSet restOfElement{u'E', u'e'};
  struct Row {
    const char* name;
    Args arguments;
    Strings files;
    Strings switches;
  } rows[] = {
      {"absolute path", {u"/E:/tmp/result.log"}, {}, {"/E:/tmp/result.log"}},
      {"lower case, relative path", {u"/e:../out/r"}, {}, {"/E:../out/r"}},
      {"after a file item", {u"a.txt/e:x/y"}, {"a.txt"}, {"/E:x/y"}},
      {"after another switch", {u"/F:t/E:/a/b"}, {}, {"/F:t", "/E:/a/b"}},
      {"other switches split as before", {u"/F:tu/V"}, {}, {"/F:tu", "/V"}},
      {"not past its own argument", {u"/E:/a", u"/v"}, {}, {"/E:/a", "/V"}},
      {"a mask with a slash", {u"dir/*.txt"}, {"dir"}, {"/*.txt"}},
      {"/E alone", {u"/E"}, {}, {"/E"}},
      {"a bar in the path", {u"/E:/tmp/pa|b.log"}, {}, {"/E:/tmp/pa|b.log"}},
      {"bars before it still split", {u"a|b/E:/x|y"}, {"a", "b"}, {"/E:/x|y"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TParamClass params = TParamClass::FromArguments(row.arguments, kSlash, true, restOfElement);
    EXPECT_EQ(Files(params), row.files);
    EXPECT_EQ(Switches(params), row.switches);
  }
}

TEST(TParamClass, EmptyListReadsTheProcessCommandLine) {
  // The arguments depend on how the test program was started, so no fixed list can be expected;
  // the two ways of reading them are compared with each other instead.
  const TParamClass own({}, kSlash, true);
  const TParamClass expected = TParamClass::FromArguments(CommandLineArguments(), kSlash, true);
  EXPECT_EQ(Files(own), Files(expected));
  EXPECT_EQ(Switches(own), Switches(expected));
}

// Joining trims each argument, while splitting drops empty pieces but leaves inner blanks alone.
// In the first line the blank last argument shrinks to nothing, yet the bar after "b" remains.
TEST(JoinAndSplit, SeparatorRules) {
  // An empty argument adds no separator, but the one before it stays.
  EXPECT_EQ(U8(JoinArguments({u"", u" a ", u"b", u"  "})), "a|b|");
  EXPECT_EQ(U8(JoinArguments({u"a"})), "a");
  EXPECT_EQ(U8(JoinCommandLine(u"x|y")), "x|y");
  // Blanks next to a separator survive: "b " keeps its blank, so trimming is left to whoever uses
  // the pieces.
  EXPECT_EQ(U8All(SplitAtSeparator(u"|a||b |")), (Strings{"a", "b "}));
  EXPECT_EQ(U8All(SplitParameterList(u" a | b")), (Strings{" a ", " b"}));
  EXPECT_TRUE(SplitAtSeparator(u"|||").empty());
}

// Blanks and control characters separate arguments outside quotes; a quote only switches that on
// or off and is dropped. In three quotes followed by a b and a closing quote, the first two cancel
// out and the third opens the stretch, which gives "a b". A backslash does not shield a quote, and
// an argument left empty is not listed.
TEST(CutCommandLine, WindowsRules) {
  struct Row {
    const char* name;
    // Held as a string with a length, because one row contains a NUL: the explicit 8 keeps the "b"
    // after it in the input, which shows that cutting stops at the NUL.
    std::u16string line;
    Strings arguments;  // the program's name first
  } rows[] = {
      {"plain", u"prog a b", {"prog", "a", "b"}},
      {"quoted program path", u"\"C:\\Program Files\\z.exe\" *.txt", {"C:\\Program Files\\z.exe", "*.txt"}},
      {"quotes dropped wherever they stand", u"prog a\"b c\"d", {"prog", "ab cd"}},
      {"empty quoted argument yields none", u"prog \"\" x \"\"", {"prog", "x"}},
      {"several quote pairs in front", u"prog \"\"\"\"a", {"prog", "a"}},
      {"pair then a quoted stretch", u"prog \"\"\"a b\"", {"prog", "a b"}},
      {"quote pair inside an argument", u"prog x\"\" y", {"prog", "x", "y"}},
      {"open quote runs to the end", u"prog \"a b", {"prog", "a b"}},
      {"lone quote at the end", u"prog \"", {"prog"}},
      // Backslashes are ordinary characters, unlike in the C runtime's rules.
      {"backslash before a quote", u"prog a\\\"b c\\\" d", {"prog", "a\\b c\\", "d"}},
      {"trailing backslash in quotes", u"prog \"c:\\dir\\\" x", {"prog", "c:\\dir\\", "x"}},
      {"control characters separate", u"prog\t\x01" u"a\x1F" u"b", {"prog", "a", "b"}},
      {"control characters inside quotes stay", u"prog \"a\tb\"", {"prog", "a\tb"}},
      {"leading and trailing blanks", u"   prog   a   ", {"prog", "a"}},
      {"NUL ends the line", std::u16string(u"prog a\0b", 8), {"prog", "a"}},
      {"empty line", u"", {}},
      {"program only", u"prog", {"prog"}},
      {"bar and slash are ordinary", u"prog a|b /E:x", {"prog", "a|b", "/E:x"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(U8All(CutCommandLine(row.line)), row.arguments);
  }
}
