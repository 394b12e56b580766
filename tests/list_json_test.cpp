// The list of files (/L) and the JSON records (/J) as pure functions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/file_list.h"
#include "app/json_output.h"
#include "app/json_text.h"
#include "app/report_output.h"
#include "app/switches.h"
#include "platform/text.h"
#include "test_util.h"

namespace {

using Entries = std::vector<std::u16string>;

std::string Utf16Le(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// The entries of a list fed to the reader `piece` bytes at a time.
Entries SplitFileList(const std::string& bytes, std::size_t piece) {
  TFileListReader reader;
  Entries entries;
  TListEntry entry;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    reader.Feed(std::string_view(bytes).substr(at, piece));
    while (reader.Next(entry)) entries.push_back(entry.text);
  }
  reader.End();
  while (reader.Next(entry)) entries.push_back(entry.text);
  EXPECT_TRUE(reader.Done());
  return entries;
}

// The same, whole and byte by byte, which must agree: an entry, a mark or a
// UTF-16 unit may be cut anywhere between two reads.
Entries SplitFileList(const std::string& bytes) {
  const Entries whole = SplitFileList(bytes, bytes.size() + 1);
  EXPECT_EQ(SplitFileList(bytes, 1), whole);
  EXPECT_EQ(SplitFileList(bytes, 3), whole);
  return whole;
}

}  // namespace

// Every way a list comes gives the same entries.
TEST(SplitFileList, EveryFormGivesTheSameEntries) {
  const Entries want = {u"a.txt", u"sub/b.txt", u" c.txt "};
  struct Row {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"LF", "a.txt\nsub/b.txt\n c.txt \n"},
      {"LF, no end", "a.txt\nsub/b.txt\n c.txt "},
      {"CR LF", "a.txt\r\nsub/b.txt\r\n c.txt \r\n"},
      {"CR LF, the last line without LF", "a.txt\r\nsub/b.txt\r\n c.txt \r"},
      {"empty lines", "\na.txt\n\n\nsub/b.txt\n c.txt \n\n"},
      {"NUL", BYTES("a.txt\0sub/b.txt\0 c.txt \0")},
      {"NUL, no end", BYTES("a.txt\0sub/b.txt\0 c.txt ")},
      {"UTF-8 mark", "\xEF\xBB\xBF" "a.txt\nsub/b.txt\n c.txt \n"},
      {"UTF-16 LE mark, CR LF", Utf16Le(u"a.txt\r\nsub/b.txt\r\n c.txt \r\n")},
      {"UTF-16 BE mark", BYTES("\xFE\xFF\0a\0.\0t\0x\0t\0\n\0s\0u\0b\0/\0b\0.\0t\0x\0t\0\n\0 \0c\0.\0t\0x\0t\0 ")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SplitFileList(row.bytes), want);
  }
}

TEST(SplitFileList, NamesThatHoldLineEndsOrRawBytes) {
  // Cut at NUL only, a name keeps its line feed and its CR.
  EXPECT_EQ(SplitFileList(BYTES("a\nb.txt\0c\r\0")), (Entries{u"a\nb.txt", u"c\r"}));
  // Only one CR before an LF goes, and only there.
  EXPECT_EQ(SplitFileList("a\r\r\nb\rc\n"), (Entries{u"a\r", u"b\rc"}));
  EXPECT_EQ(SplitFileList(""), Entries{});
  EXPECT_EQ(SplitFileList("\xEF\xBB"), Entries{platform::DecodeNames("\xEF\xBB")});
  EXPECT_EQ(SplitFileList("\xFF\xFE"), Entries{});
  EXPECT_EQ(SplitFileList(Utf16Le(std::u16string(u"\u00e4.txt\0x", 7))),
            (Entries{u"\u00e4.txt", u"x"}));
  if (!platform::Win32PathRules()) {
    // POSIX: a byte that is no UTF-8 stays the byte it is.
    EXPECT_EQ(SplitFileList("\xFF.txt\n"), Entries{u"\xDCFF.txt"});
  } else {
    // Windows: no UTF-8, so the ANSI code page (1252 under wine).
    EXPECT_EQ(U8(SplitFileList("M\xFCller.txt\n").at(0)), U8(u"M\u00fcller.txt"));
  }
}

TEST(FileListReader, NulOrLfIsDecidedByTheFirstMiB) {
  // A NUL past the window does not turn a list of lines into one cut at
  // NUL: it stays in its entry (which then names no file).
  std::string lines;
  while (lines.size() < TFileListReader::kDecisionWindow) lines += "a.txt\n";
  const Entries entries = SplitFileList(lines + BYTES("b\0c\n"), 4096);
  EXPECT_EQ(entries.back(), std::u16string(u"b\0c", 3));
  // A NUL within it decides for NUL, however late.
  const std::string late = std::string(TFileListReader::kDecisionWindow - 10, 'x') + BYTES("\0a\nb");
  EXPECT_EQ(SplitFileList(late, 65536).back(), u"a\nb");
}

TEST(FileListReader, AListThatBreaksOffLosesOnlyItsCutEntry) {
  struct Row {
    const char* name;
    std::string bytes;
    Entries want;
  } rows[] = {
      {"lines", "a.txt\nb.t", {u"a.txt"}},
      {"NUL", BYTES("a.txt\0b\nc\0d"), {u"a.txt", u"b\nc"}},
      {"UTF-16", Utf16Le(u"a.txt\r\nb"), {u"a.txt"}},
      {"nothing whole", "a.t", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TFileListReader reader;
    reader.Feed(row.bytes);
    reader.BreakOff();
    Entries entries;
    TListEntry entry;
    while (reader.Next(entry)) entries.push_back(entry.text);
    EXPECT_EQ(entries, row.want);
    EXPECT_TRUE(reader.Done());
  }
}

TEST(FileListReader, UnitsOfAUtf16ListAreMarked) {
  TFileListReader reader;
  TListEntry entry;
  reader.Feed(Utf16Le(u"a\xD800.txt\n"));
  reader.End();
  ASSERT_TRUE(reader.Next(entry));
  EXPECT_EQ(entry.text, u"a\xD800.txt");
  EXPECT_TRUE(entry.fromUtf16);
  TFileListReader bytes;
  bytes.Feed("a.txt\n");
  bytes.End();
  ASSERT_TRUE(bytes.Next(entry));
  EXPECT_FALSE(entry.fromUtf16);
}

// Names are scanned eight bytes at a time for characters to escape: every
// ASCII byte and a multi-byte character, at every place of a long name,
// comes out as escaping byte by byte gives it.
TEST(JsonString, EscapesAtEveryPlaceOfALongText) {
  const auto escaped = [](unsigned char c) -> std::string {
    switch (c) {
      case '"': return "\\\"";
      case '\\': return "\\\\";
      case '\n': return "\\n";
      case '\r': return "\\r";
      case '\t': return "\\t";
    }
    if (c < 0x20) {
      const char digits[] = "0123456789abcdef";
      return std::string("\\u00") + digits[c >> 4] + digits[c & 15];
    }
    return std::string(1, static_cast<char>(c));
  };
  std::vector<std::string> pieces;
  for (int c = 0; c < 0x80; ++c) pieces.push_back(std::string(1, static_cast<char>(c)));
  pieces.push_back("\xC3\xA4");
  for (const std::string& piece : pieces) {
    for (std::size_t at = 0; at < 20; ++at) {
      const std::string text = std::string(at, 'x') + piece + std::string(19 - at, 'y');
      std::string expected = "\"";
      for (const char c : text) expected += escaped(static_cast<unsigned char>(c));
      EXPECT_EQ(JsonString(text), expected + "\"") << "byte " << int(piece[0]) << " at " << at;
    }
  }
}

TEST(JsonPath, TextWhereValidElseTheExactBytes) {
  EXPECT_EQ(JsonPath(u"a\"b\\c\n\x01\x7F\u00e4"), "{\"text\":\"a\\\"b\\\\c\\n\\u0001\x7F\xC3\xA4\"}");
  if (!platform::Win32PathRules()) {
    // The bytes 61 FF 62: "a", the raw byte FF, "b".
    EXPECT_EQ(JsonPath(u"a\xDCFF" u"b"), "{\"bytes\":\"Yf9i\"}");
  } else {
    // WTF-8 of a lone surrogate: ED B3 BF.
    EXPECT_EQ(JsonPath(u"a\xDCFF" u"b"), "{\"bytes\":\"Ye2zv2I=\"}");
  }
}

TEST(JsonFileRecord, EveryFieldNullWhereUnknown) {
  TFileResult result;
  result.path = u"/w/x.txt";
  result.relative = u"x.txt";
  result.kind = ckText;
  result.facts.size = 7;
  result.facts.text = TTextDetail::kEightBit;
  result.facts.firstNonAscii = 1;
  result.facts.firstInvalid = 1;
  result.facts.line = 1;
  result.facts.column = 2;
  result.facts.codePage = TCodePage::kWindows1252;
  EXPECT_EQ(JsonFileRecord(result, true),
            "{\"type\":\"file\",\"kind\":\"Text\",\"detail\":\"8bit\",\"path\":{\"text\":\"/w/x.txt\"},"
            "\"rel\":{\"text\":\"x.txt\"},\"size\":7,\"bom\":null,\"first_non_ascii\":1,"
            "\"first_invalid\":1,\"line\":1,\"column\":2,\"first_nul\":null,\"first_surrogate\":null,"
            "\"suspect\":null,\"codepage\":\"windows-1252\",\"error\":null,\"violation\":true}\n");
  TFileResult error;
  error.path = u"/w/gone";
  error.relative = u"gone";
  EXPECT_EQ(JsonFileRecord(error, std::nullopt),
            "{\"type\":\"file\",\"kind\":\"Fehler\",\"detail\":null,\"path\":{\"text\":\"/w/gone\"},"
            "\"rel\":{\"text\":\"gone\"},\"size\":null,\"bom\":null,\"first_non_ascii\":null,"
            "\"first_invalid\":null,\"line\":null,\"column\":null,\"first_nul\":null,"
            "\"first_surrogate\":null,\"suspect\":null,\"codepage\":null,\"error\":null}\n");
}

// A record is written into room made as it goes: names that leave the
// straight way for printable ASCII at their start, middle or end, and one
// longer than the room first made, come out as alone, also as the relative
// path that ends the full one (whose JSON the record takes again) and as
// one that does not; records follow whatever the buffer held.
TEST(JsonFileRecord, NamesOfEveryKindAndLength) {
  const std::u16string names[] = {
      u"/w/x.txt",          u"\"/w/x.txt",        u"/w/\u00e4.txt",
      u"/w/x.txt\\",       u"/w/x\x7F.txt",      u"/w/\xDCFFx.txt",
      u"/w/\U0001F600.txt", std::u16string(3000, u'n'), std::u16string(2000, u'n') + u"\n",
  };
  for (const std::u16string& name : names) {
    for (const char16_t* prefix : {u"", u"/w/sub/", u"/w/\u00e4/"}) {
      for (const std::u16string& rel : {name, u"sub/" + name, name + u"x", name.substr(1)}) {
        SCOPED_TRACE(U8(prefix + name.substr(0, 20) + u" as " + rel.substr(0, 24)));
        TFileResult result;
        result.path = std::u16string(prefix) + name;
        result.relative = rel;
        const std::string record = JsonFileRecord(result, std::nullopt);
        const std::string wanted = ",\"path\":" + JsonPath(result.path) +
                                   ",\"rel\":" + JsonPath(rel) + ",\"size\":null,";
        EXPECT_NE(record.find(wanted), std::string::npos) << record.substr(0, 200);
        std::string both = "before";
        AppendJsonFileRecord(both, result, std::nullopt, false, nullptr);
        AppendJsonFileRecord(both, result, std::nullopt, false, nullptr);
        EXPECT_EQ(both, "before" + record + record);
      }
    }
  }
}

// The details beyond the kind: the form of UTF-16 and UTF-32, binary data,
// surrogates and suspects by their places.
TEST(JsonFileRecord, DetailsAndPlaces) {
  struct Row {
    const char* name;
    TCharsetKind kind;
    TFileFacts facts;
    const char* wanted;  // a piece of the record
  };
  TFileFacts wide;
  wide.text = TTextDetail::kAscii;
  wide.form = TUnicodeForm::kUtf16Le;
  TTextPlaces nul;
  nul.firstNul = TTextPosition{1, 1, 2};
  wide.places = std::make_shared<const TTextPlaces>(nul);
  TFileFacts binary = wide;
  binary.form = TUnicodeForm::kNone;
  TFileFacts utf32;
  utf32.bom = ByteOrderMark::kUtf16LittleEndian;
  utf32.form = TUnicodeForm::kUtf32Le;
  TFileFacts bigEndian;
  bigEndian.bom = ByteOrderMark::kUtf16BigEndian;
  bigEndian.form = TUnicodeForm::kUtf16Be;
  TTextPlaces found;
  found.firstSurrogate = TTextPosition{9, 2, 2};
  found.suspects[static_cast<int>(TSuspect::kReplacement)] = TTextPosition{2, 1, 2};
  found.suspects[static_cast<int>(TSuspect::kBidiControl)] = TTextPosition{6, 2, 1};
  TFileFacts suspects;
  suspects.places = std::make_shared<const TTextPlaces>(found);
  const Row rows[] = {
      {"UTF-16 without a mark", ckText, wide, "\"detail\":\"utf-16le\""},
      {"its first NUL", ckText, wide, "\"first_nul\":1,"},
      {"binary", ckText, binary, "\"detail\":\"binary\""},
      {"binary UTF-8", ckUtf8, binary, "\"detail\":\"binary\""},
      {"UTF-32 by its mark", ckUnicode, utf32, "\"detail\":\"utf-32le\""},
      {"the UTF-32 mark", ckUnicode, utf32, "\"bom\":\"FF FE 00 00\""},
      {"the UTF-16 BE mark", ckUnicode, bigEndian, "\"detail\":\"utf-16be\",\"path\""},
      {"its bytes", ckUnicode, bigEndian, "\"bom\":\"FE FF\""},
      {"a surrogate", ckUtf8, suspects, "\"first_surrogate\":9,"},
      {"suspects", ckUtf8, suspects,
       "\"suspect\":{\"replacement\":{\"offset\":2,\"line\":1,\"column\":2},"
       "\"bidi\":{\"offset\":6,\"line\":2,\"column\":1}}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TFileResult result;
    result.kind = row.kind;
    result.facts = row.facts;
    const std::string record = JsonFileRecord(result, std::nullopt);
    EXPECT_NE(record.find(row.wanted), std::string::npos) << record;
  }
}

// Every format the switch /R takes has its report.
TEST(Reports, EveryFormatOfTheSwitchIsMade) {
  const TAddedSwitch* row = FindAddedSwitch(u"/R");
  ASSERT_NE(row, nullptr);
  std::u16string_view names = row->letters;
  int made = 0;
  while (!names.empty()) {
    const std::size_t blank = names.find(u' ');
    const std::u16string name(names.substr(0, blank));
    EXPECT_NE(MakeReport(name, u""), nullptr) << U8(name);
    ++made;
    names = blank == std::u16string_view::npos ? std::u16string_view() : names.substr(blank + 1);
  }
  EXPECT_EQ(made, 4);
}
