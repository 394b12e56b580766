#include <gtest/gtest.h>

#include <random>

#include "common/lossless_utf8.h"
#include "common/ustring.h"
#include "common/wildcard.h"
#include "test_util.h"

TEST(LosslessUtf8, RoundTripsEveryByteString) {
  const std::string cases[] = {
      "plain.txt",
      "Gr\xC3\xBC\xC3\x9F" "e.txt",           // valid UTF-8
      "\xFF\xFE.txt",                          // bytes that never start UTF-8
      "\xC3",                                  // a sequence cut by the end
      "\xED\xA0\x80",                          // an encoded surrogate: escaped, not decoded
      "\xC0\x80",                              // overlong NUL
      "\xF4\x90\x80\x80",                      // above U+10FFFF
      "\xF0\x9F\x98\x80 emoji",                // a supplementary character
      std::string("a\0b", 3),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(EncodeLosslessUtf8(DecodeLosslessUtf8(bytes)), bytes);
  }
  std::mt19937 random(20261215);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 12, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 256);
    ASSERT_EQ(EncodeLosslessUtf8(DecodeLosslessUtf8(bytes)), bytes);
  }
}

TEST(LosslessUtf8, DecodesValidTextAndEscapesTheRest) {
  EXPECT_EQ(DecodeLosslessUtf8("Gr\xC3\xBC\xC3\x9F" "e"), u"Grüße");
  EXPECT_EQ(DecodeLosslessUtf8("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(DecodeLosslessUtf8("a\xFF" "b"), std::u16string(u"a\xDCFF" u"b"));
  // A lone surrogate that no name decodes to has no byte to stand for.
  EXPECT_EQ(EncodeLosslessUtf8(std::u16string(1, u'\xD800')), "?");
}

TEST(Trim, RemovesControlCharactersAndBlanksOnly) {
  EXPECT_EQ(Trim(u"  \t a b \r\n"), u"a b");
  EXPECT_EQ(Trim(u"\x01\x20"), u"");
  EXPECT_EQ(Trim(u"\u00A0x\u00A0"), u"\u00A0x\u00A0");  // no-break space stays
}

TEST(FormatText, FillsPlaceholdersInOrder) {
  EXPECT_EQ(FormatText(u"%s: \"%s\"", {u"UTF-8", u"x.txt"}), u"UTF-8: \"x.txt\"");
  EXPECT_EQ(FormatText(u"a %s b %s", {u"1"}), u"a 1 b ");
  EXPECT_EQ(FormatText(u"100%", {}), u"100%");
}

TEST(Extension, LastDotAfterTheLastDelimiter) {
  const std::u16string d(1, platform::kPathDelimiter);
  struct Row {
    std::u16string name;
    std::u16string replaced;
  } rows[] = {
      {u"ergebnis", u"ergebnis.log"},
      {u"ergebnis.txt", u"ergebnis.log"},
      {u"x.", u"x.log"},
      {u"a.b" + d + u"c", u"a.b" + d + u"c.log"},
      {u"a.b" + d + u"c.d", u"a.b" + d + u"c.log"},
      {u"", u".log"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(U8(row.name));
    EXPECT_EQ(ReplaceExtension(row.name, u".log"), row.replaced);
  }
  EXPECT_EQ(FileNamePart(u"dir" + d + u"prog.exe"), u"prog.exe");
  EXPECT_EQ(FileNamePart(u"prog"), u"prog");
}

TEST(WildcardMatch, WindowsSearchRules) {
  struct Row {
    const char16_t* name;  // already upper-cased, as callers hand it in
    const char16_t* mask;
    bool match;
  } rows[] = {
      {u"A.TXT", u"*.TXT", true},
      {u"A.TXT", u"A*.*", true},
      {u"README", u"*.*", true},         // "*.*" also finds names without a dot
      {u"README", u"README.*", true},
      {u"README", u"*.TXT", false},
      {u"A.TXT.BAK", u"*.TXT", false},
      {u".PROFILE", u"*.*", true},
      {u"AB.TXT", u"?.TXT", false},
      {u"A.TXT", u"?.TXT", true},
      {u"A.TXT", u"A?TXT", true},
      {u"", u"*", true},
      {u"ABC", u"", false},
      {u"A*B", u"A*B", true},            // "*" in a name is an ordinary character
      {u"AAAAAAAAAAAAAAAAAAAAB", u"*A*A*A*A*A*A*C", false},
      {u"X.TXT", u"**.TXT", true},
      // Found by fuzzing: a "*" in the name once made the mask's "*" literal.
      {u"*DAD", u"*", true},
      {u"*.TXT", u"*.TXT", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(U8(row.name) + " ~ " + U8(row.mask));
    EXPECT_EQ(WildcardMatch(row.name, row.mask), row.match);
  }
}
