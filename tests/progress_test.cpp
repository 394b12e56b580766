// The status line of a long scan: what it says, and that it never reaches
// the last column, whatever the folder holds.
#include <gtest/gtest.h>

#include "app/progress.h"
#include "platform/paths.h"
#include "test_util.h"

TEST(Progress, DisplayColumns) {
  struct Row {
    const char* name;
    std::u16string text;
    std::size_t columns;
  } rows[] = {
      {"ASCII", u"abc", 3},
      {"umlauts", u"äöü", 3},
      {"a combining mark takes none", u"a\u0308", 1},
      {"CJK takes two", u"漢字", 4},
      {"Hangul takes two", u"한", 2},
      {"an emoji beyond the BMP takes two", u"\U0001F600", 2},
      {"fullwidth forms take two", u"ＡＢ", 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DisplayColumns(row.text), row.columns);
  }
}

TEST(Progress, LineFitsBelowTheLastColumn) {
  EXPECT_EQ(U8(ProgressLine(1234, u"/srv/a/", 80)), "Geprüft: 1.234 Dateien  |  Ordner: /srv/a/");
  struct Row {
    const char* name;
    std::u16string folder;
    int width;
    std::string end;  // how the line ends
  } rows[] = {
      {"cut from the left", u"/" + std::u16string(100, u'd') + u"/last/", 80, "ddd/last/"},
      {"wide characters cut whole", u"/" + std::u16string(60, u'漢') + u"/", 80, "漢漢/"},
      // Windows shows names with direction overrides as they are everywhere.
      {"a control character shown as ?", u"/a\x1B[1m\u202E/", 80,
       platform::NamesMaySteerTerminals() ? "/a?[1m?/" : "/a?[1m\u202E/"},
      {"a narrow window", u"/abcdefghij/", 40, "ij/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::u16string line = ProgressLine(7, row.folder, row.width);
    EXPECT_LT(DisplayColumns(line), static_cast<std::size_t>(row.width));
    const std::string text = U8(line);
    EXPECT_EQ(text.substr(text.size() - row.end.size()), row.end);
  }
  // A window narrower than the words shows nothing rather than a wrap.
  EXPECT_EQ(ProgressLine(7, u"/a/", 20), u"");
}
