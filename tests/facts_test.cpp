// The facts of a file's content (file_facts.h): a table of what each detail,
// form, suspect and place looks like; every suspect across the seams of
// chunks and of the 4 MiB ranges; streamed and ranged classification on
// random content against the plain reference of facts_reference.h; and each
// facts scan of the UTF-8 kernels against the scalar one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "detect/classify.h"
#include "detect/classify_ranges.h"
#include "detect/classify_stream.h"
#include "detect/utf8_candidate_tables.h"
#include "detect/utf8_facts.h"
#include "detect/utf8_kernels.h"
#include "facts_reference.h"
#include "memory_source.h"
#include "test_util.h"

void PrintTo(const TUtf8FactsKernel& kernel, std::ostream* os) { *os << kernel.name; }

namespace {

const char* FormName(TUnicodeForm form) {
  switch (form) {
    case TUnicodeForm::kNone: return "";
    case TUnicodeForm::kUtf16Le: return "utf-16le";
    case TUnicodeForm::kUtf16Be: return "utf-16be";
    case TUnicodeForm::kUtf32Le: return "utf-32le";
    case TUnicodeForm::kUtf32Be: return "utf-32be";
  }
  return "?";
}

std::string Place(const char* name, const std::optional<TTextPosition>& at) {
  if (!at) return "";
  return std::string(" ") + name + "=" + std::to_string(at->offset) + "@" +
         std::to_string(at->line) + ":" + std::to_string(at->column);
}

// Every fact in one line, the empty ones left out: what the table states
// and what a failure shows.
std::string Describe(TCharsetKind kind, const TFileFacts& f) {
  std::string text = U8(KindNames[kind]);
  const char* details[] = {"", " empty", " ascii", " 8bit"};
  text += details[static_cast<int>(f.text)];
  if (f.form != TUnicodeForm::kNone) text += std::string(" ") + FormName(f.form);
  if (f.firstNonAscii) text += " nonascii=" + std::to_string(*f.firstNonAscii);
  if (f.firstInvalid) {
    text += " invalid=" + std::to_string(*f.firstInvalid);
    if (f.line) text += "@" + std::to_string(*f.line) + ":" + std::to_string(f.column.value_or(0));
    if (f.invalidByte) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "/%02X", *f.invalidByte);
      text += hex;
    }
  }
  const TTextPlaces& places = f.Places();
  if (f.places && places.Empty()) text += " (empty places)";
  text += Place("nul", places.firstNul);
  text += Place("surrogate", places.firstSurrogate);
  const char* suspects[] = {"fffd", "c1", "double", "bidi"};
  for (std::size_t k = 0; k < kSuspectCount; ++k) text += Place(suspects[k], places.suspects[k]);
  if (const char* page = CodePageName(f.codePage)) text += std::string(" ") + page;
  return text;
}

std::string Streamed(const std::string& content, std::size_t chunk) {
  TMemorySource source(content);
  std::vector<std::uint8_t> buffer(chunk + 3);
  TFileFacts facts;
  const TCharsetKind kind =
      ClassifyStream(content.size(), source, buffer.data(), chunk, &facts, &source);
  return Describe(kind, facts);
}

std::string Ranged(const std::string& content, RangeRunner& runner, std::size_t chunk,
                   std::uint64_t rangeSize) {
  TMemorySource source(content);
  std::vector<std::uint8_t> buffer(chunk + 3);
  TFileFacts facts;
  const TCharsetKind kind =
      ClassifyRanges(content.size(), source, runner, buffer.data(), chunk, rangeSize, &facts);
  return Describe(kind, facts);
}

std::string Reference(const std::string& content) {
  TFileFacts facts;
  const TCharsetKind kind = facts_reference::Facts(content, facts);
  return Describe(kind, facts);
}

}  // namespace

// What each detail, form, suspect and place looks like, and the near misses
// that must stay quiet.
TEST(Facts, ByContent) {
  struct Row {
    const char* name;
    std::string bytes;
    const char* facts;
  } rows[] = {
      // NUL bytes in Text: binary, or UTF-16 or UTF-32 without a mark.
      {"binary, odd length", BYTES("abc\0def"), "Text ascii nul=3@1:4"},
      {"UTF-16 LE", BYTES("H\0i\0\n\0"), "Text ascii utf-16le nul=1@1:2"},
      {"UTF-16 BE", BYTES("\0H\0i"), "Text ascii utf-16be nul=0@1:1"},
      {"UTF-16 LE of odd length is binary", BYTES("H\0i\0x"), "Text ascii nul=1@1:2"},
      {"one NUL that happens to decode as UTF-16 is binary", BYTES("abc\0def\n"),
       "Text ascii nul=3@1:4"},
      {"UTF-16 LE with an umlaut", BYTES("H\0\xE4\0"),
       "Text 8bit utf-16le nonascii=2 invalid=2@1:3/E4 nul=1@1:2"},
      {"UTF-16 LE with a surrogate pair", BYTES("a\0b\0\x3D\xD8\x00\xDE"),
       "Text 8bit utf-16le nonascii=5 invalid=5@1:6/D8 nul=1@1:2"},
      {"as many NUL bytes at even offsets as at odd ones", BYTES("a\0\x3D\xD8\x00\xDE"),
       "Text 8bit nonascii=3 invalid=3@1:4/D8 nul=1@1:2"},
      {"UTF-16 LE with a lone surrogate is binary", BYTES("a\0\x3D\xD8" "b\0"),
       "Text 8bit nonascii=3 invalid=3@1:4/D8 nul=1@1:2"},
      {"UTF-32 LE", BYTES("H\0\0\0i\0\0\0"), "Text ascii utf-32le nul=1@1:2"},
      {"UTF-32 BE", BYTES("\0\0\0H\0\0\0i"), "Text ascii utf-32be nul=0@1:1"},
      {"short integers are binary", BYTES("\x01\0\x02\0\x03\0"), "Text ascii nul=1@1:2"},
      {"U+0000 is no text", BYTES("a\0\0\0b\0"), "Text ascii nul=1@1:2"},
      {"an image header", BYTES("\x89PNG\r\n\x1A\n\0\0\0\rIHDR"),
       "Text 8bit nonascii=0 invalid=0@1:1/89 nul=8@3:1"},
      {"NUL late in 8-bit text", BYTES("\xC3\xA4\xFFx\0"),
       "Text 8bit nonascii=0 invalid=2@1:2/FF nul=4@1:4"},
      {"UTF-8 with NUL", BYTES("\xC3\xA4\0"), "UTF-8 nonascii=0 nul=2@1:2"},
      {"UTF-8-BOM with NUL", BYTES("\xEF\xBB\xBF" "a\0"), "UTF-8-BOM nul=4@1:2"},
      // Marks: the byte order, and where the content breaks.
      {"UTF-16 LE mark", BYTES("\xFF\xFEH\0"), "Unicode utf-16le"},
      {"UTF-16 BE mark", BYTES("\xFE\xFF\0H"), "Unicode utf-16be"},
      {"UTF-32 LE mark", BYTES("\xFF\xFE\0\0H\0\0\0"), "Unicode utf-32le"},
      {"UTF-32 LE mark, not whole UTF-32", BYTES("\xFF\xFE\0\0H\0"), "Unicode utf-16le"},
      {"UTF-32 LE mark, beyond U+10FFFF", BYTES("\xFF\xFE\0\0\0\0\x11\0"), "Unicode utf-16le"},
      {"odd last byte", BYTES("\xFF\xFEH\0i"), "Unicode utf-16le invalid=4"},
      {"high surrogate alone", BYTES("\xFF\xFE\0\xD8H\0"), "Unicode utf-16le invalid=2"},
      {"low surrogate alone", BYTES("\xFF\xFEH\0\0\xDC"), "Unicode utf-16le invalid=4"},
      {"high surrogate at the end", BYTES("\xFF\xFE\x3D\xD8"), "Unicode utf-16le invalid=2"},
      {"surrogate pair", BYTES("\xFF\xFE\x3D\xD8\x00\xDE"), "Unicode utf-16le"},
      {"big-endian surrogate alone", BYTES("\xFE\xFF\xD8\0\0H"), "Unicode utf-16be invalid=2"},
      // Encoded surrogates in UTF-8.
      {"surrogate", BYTES("a\xED\xA0\x80"), "UTF-8 nonascii=1 surrogate=1@1:2"},
      {"surrogate after a mark", BYTES("\xEF\xBB\xBF" "ab\xED\xBF\xBF"),
       "UTF-8-BOM surrogate=5@1:3"},
      {"the last code point before the surrogates", BYTES("\xED\x9F\xBF"), "UTF-8 nonascii=0"},
      // The suspects, each with a near miss.
      {"U+FFFD", BYTES("x\xEF\xBF\xBD"), "UTF-8 nonascii=1 fffd=1@1:2"},
      {"U+FFFC", BYTES("x\xEF\xBF\xBC"), "UTF-8 nonascii=1"},
      {"C1 control", BYTES("x\xC2\x85"), "UTF-8 nonascii=1 c1=1@1:2"},
      {"last C1 control", BYTES("\xC2\x9F"), "UTF-8 nonascii=0 c1=0@1:1"},
      {"no-break space", BYTES("\xC2\xA0"), "UTF-8 nonascii=0"},
      {"Ã¤ for ä", BYTES("\xC3\x83\xC2\xA4"), "UTF-8 nonascii=0 double=0@1:1"},
      {"ÃŸ for ß", BYTES("\xC3\x83\xC5\xB8"), "UTF-8 nonascii=0 double=0@1:1"},
      {"Â  for a no-break space", BYTES("a \xC3\x82\xC2\xA0"), "UTF-8 nonascii=2 double=2@1:3"},
      {"â‚¬ for €", BYTES("\xC3\xA2\xE2\x80\x9A\xC2\xAC"), "UTF-8 nonascii=0 double=0@1:1"},
      {"â€ of – and €", BYTES("\xC3\xA2\xE2\x82\xAC\xE2\x80\x9C"), "UTF-8 nonascii=0 double=0@1:1"},
      {"Ã with ™", BYTES("\xC3\x83\xE2\x84\xA2"), "UTF-8 nonascii=0 double=0@1:1"},
      {"ä as it should be", BYTES("\xC3\xA4"), "UTF-8 nonascii=0"},
      {"âge", BYTES("\xC3\xA2ge"), "UTF-8 nonascii=0"},
      {"Ã before a letter", BYTES("\xC3\x83O"), "UTF-8 nonascii=0"},
      {"ã before ¤", BYTES("\xC3\xA3\xC2\xA4"), "UTF-8 nonascii=0"},
      {"Ã before …, which 0x85 gives", BYTES("\xC3\x83\xE2\x80\xA6"), "UTF-8 nonascii=0 double=0@1:1"},
      {"Ã before ‥, which no byte gives", BYTES("\xC3\x83\xE2\x80\xA5"), "UTF-8 nonascii=0"},
      {"right-to-left override", BYTES("a\xE2\x80\xAE" "b"), "UTF-8 nonascii=1 bidi=1@1:2"},
      {"left-to-right embedding", BYTES("\xE2\x80\xAA"), "UTF-8 nonascii=0 bidi=0@1:1"},
      {"left-to-right isolate", BYTES("\xE2\x81\xA6"), "UTF-8 nonascii=0 bidi=0@1:1"},
      {"pop directional isolate", BYTES("\xE2\x81\xA9"), "UTF-8 nonascii=0 bidi=0@1:1"},
      {"ellipsis", BYTES("\xE2\x80\xA6"), "UTF-8 nonascii=0"},
      {"paragraph separator", BYTES("\xE2\x80\xA9"), "UTF-8 nonascii=0"},
      {"narrow no-break space", BYTES("\xE2\x80\xAF"), "UTF-8 nonascii=0"},
      {"invisible plus", BYTES("\xE2\x81\xA4"), "UTF-8 nonascii=0"},
      {"hiragana ni, same last bytes as LRI", BYTES("\xE3\x81\xAB"), "UTF-8 nonascii=0"},
      // Places: lines by LF, columns by characters, a tab as one, the mark
      // as none; each kind's first only.
      {"line and column", BYTES("ab\n\tc\xEF\xBF\xBDx\xEF\xBF\xBD"),
       "UTF-8 nonascii=5 fffd=5@2:3"},
      {"columns count characters", BYTES("\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x80\xAE"),
       "UTF-8 nonascii=0 bidi=6@1:4"},
      {"CR LF", BYTES("a\r\nb\xC2\x80"), "UTF-8 nonascii=4 c1=4@2:2"},
      {"every kind", BYTES("\xC2\x80\xEF\xBF\xBD\n\xE2\x81\xA7\xED\xB0\x80\xC3\x83\xC2\xA9\0"),
       "UTF-8 nonascii=0 nul=16@2:5 surrogate=9@2:2 fffd=2@1:2 c1=0@1:1 double=12@2:3 bidi=6@2:1"},
      {"the column of 8-bit text", BYTES("\xC3\xA4\xC3\xA4\n\xC3\xA4x\xE4"),
       "Text 8bit nonascii=0 invalid=8@2:3/E4"},
      {"Latin-1 text", BYTES("Gr\xFC\xDF Gott, sch\xF6ne Gr\xFC\xDF" "e"),
       "Text 8bit nonascii=2 invalid=2@1:3/FC windows-1252"},
      {"column after a mark", BYTES("\xEF\xBB\xBF" "ab\xFF"), "UTF-8-BOM invalid=5@1:3/FF"},
      {"a mark, a suspect, then a break", BYTES("\xEF\xBB\xBF\xC2\x85x\xFF"),
       "UTF-8-BOM invalid=6@1:3/FF c1=3@1:1"},
      {"suspects of Text are none", BYTES("\xC2\x85\xFF"), "Text 8bit nonascii=0 invalid=2@1:2/FF"},
      {"RTF", BYTES("{\\rtf1 \0\xC2\x85}"), "RTF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Streamed(row.bytes, 1 << 16), row.facts);
    EXPECT_EQ(Reference(row.bytes), row.facts);
  }
}

// What a report names beside the places: the byte that breaks UTF-8, and
// where UTF-8 begins in a file that a check allowing no UTF-8 refuses.
TEST(Facts, TheBreakingByteAndTheFirstUtf8) {
  struct Row {
    const char* name;
    std::string bytes;
    std::optional<std::uint8_t> byte;
    std::optional<TTextPosition> nonAscii;
  } rows[] = {
      {"8-bit text", BYTES("ab\n\tc\xE4"), 0xE4, std::nullopt},
      {"8-bit text beyond the first chunk", std::string(70000, 'x') + "\n\xFC", 0xFC, std::nullopt},
      {"a mark, then a break", BYTES("\xEF\xBB\xBF" "ab\xFF"), 0xFF, std::nullopt},
      {"UTF-8", BYTES("ab\n\tc\xC3\xA4"), std::nullopt, TTextPosition{5, 2, 3}},
      {"ASCII", BYTES("ab"), std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMemorySource source(row.bytes);
    std::vector<std::uint8_t> buffer((1 << 16) + 3);
    TFileFacts facts;
    ClassifyStream(row.bytes.size(), source, buffer.data(), 1 << 16, &facts, &source);
    EXPECT_EQ(facts.invalidByte, row.byte);
    EXPECT_EQ(facts.Places().firstNonAscii, row.nonAscii);
  }
}

// Every suspect, NUL and surrogate laid across the seam of two chunks
// beyond the first one, and across the 4 MiB boundary of two ranges, at
// every split of its bytes; the places agree with the reading of the whole.
TEST(Facts, AcrossChunksAndRanges) {
  struct Pattern {
    const char* name;
    std::string bytes;
    const char* fact;
  } patterns[] = {
      {"U+FFFD", BYTES("\xEF\xBF\xBD"), "fffd"},
      {"C1", BYTES("\xC2\x85"), "c1"},
      {"Ã¤", BYTES("\xC3\x83\xC2\xA4"), "double"},
      {"â‚¬", BYTES("\xC3\xA2\xE2\x80\x9A\xC2\xAC"), "double"},
      {"RLO", BYTES("\xE2\x80\xAE"), "bidi"},
      {"PDI", BYTES("\xE2\x81\xA9"), "bidi"},
      {"surrogate", BYTES("\xED\xA0\x80"), "surrogate"},
      {"NUL", BYTES("\0"), "nul"},
  };
  const std::size_t chunkSeam = 16 * 1024 + kClassifyChunkSize;  // after the first chunk's
  const std::size_t rangeSeam = kRangeSize;
  std::string content;
  for (const Pattern& p : patterns) {
    for (std::size_t split = 0; split <= p.bytes.size(); ++split) {
      SCOPED_TRACE(testing::Message() << p.name << ", " << split << " bytes before the seam");
      // A multi-byte character first, so that a NUL makes UTF-8 binary.
      const auto expect = [&](std::size_t at) {
        const std::string place = std::string(p.fact) + "=" + std::to_string(at) + "@1:" +
                                  std::to_string(at);
        return "UTF-8 nonascii=0 " + place;
      };
      content.assign(BYTES("\xC3\xA4"));
      content.append(chunkSeam - split - 2, 'a');
      content += p.bytes;
      content.append(1000, 'b');
      EXPECT_EQ(Streamed(content, kClassifyChunkSize), expect(chunkSeam - split));

      content.assign(BYTES("\xC3\xA4"));
      content.append(rangeSeam - split - 2, 'a');
      content += p.bytes;
      content.resize(kRangedFileSize + 100, 'b');
      for (bool reversed : {false, true}) {
        TRangesInOrder runner(kClassifyChunkSize, reversed);
        EXPECT_EQ(Ranged(content, runner, kClassifyChunkSize, kRangeSize), expect(rangeSeam - split));
      }
    }
  }
}

// Each pattern, and one cut by the break of the text, at every place around
// the blocks and groups of the vector scans, after a mark (which keeps the
// finds before a break) and without.
TEST(Facts, AtEveryPlaceOfTheBlocks) {
  const std::string patterns[] = {BYTES("\xEF\xBF\xBD"), BYTES("\xC2\x85"),
                                  BYTES("\xC3\x83\xC2\xA4"), BYTES("\xE2\x81\xA7"),
                                  BYTES("\xED\xA0\x80"), BYTES("\xED\xA0") + "b",
                                  BYTES("\xC3\x83\xC2") + "b", BYTES("\0")};
  for (const std::string& pattern : patterns) {
    for (const std::string& head : {std::string(), BYTES("\xEF\xBB\xBF")}) {
      for (std::size_t before = 0; before < 300; ++before) {
        const std::string content = head + std::string(before, 'a') + pattern + "\xC3\xA4";
        SCOPED_TRACE(testing::Message() << before << " before " << U8(DecodeLosslessUtf8(content)));
        ASSERT_EQ(Streamed(content, 1 << 16), Reference(content));
      }
    }
  }
}

// A file on disk, read again by offset for its places: a suspect and the
// first NUL beyond the first chunk, and UTF-16 without a mark.
TEST(Facts, OfAFileOnDisk) {
  TempDir dir;
  std::string content = BYTES("\xC3\xA4\n");
  content.append(300000, 'x');
  content += BYTES("\xE2\x80\xAE\n\0");
  ASSERT_TRUE(dir.Write(u"a.txt", content));
  TFileFacts facts;
  EXPECT_EQ(Describe(ClassifyFile(dir / u"a.txt", {&facts}), facts),
            "UTF-8 nonascii=0 nul=300007@3:1 bidi=300003@2:300001");
  ASSERT_TRUE(dir.Write(u"b.txt", BYTES("H\0i\0")));
  EXPECT_EQ(Describe(ClassifyFile(dir / u"b.txt", {&facts}), facts),
            "Text ascii utf-16le nul=1@1:2");
}

namespace {

// Random content of pieces that make or nearly make every fact, sometimes
// after a mark, sometimes broken.
std::vector<std::string> RandomContents(std::uint32_t seed, int count, unsigned pieces) {
  std::mt19937 random(seed);
  const std::string parts[] = {
      "a", "\n", "\t", BYTES("\0"), BYTES("\xC3\xA4"), BYTES("\xE2\x82\xAC"),
      BYTES("\xF0\x9F\x98\x80"), BYTES("\xEF\xBF\xBD"), BYTES("\xEF\xBF\xBC"), BYTES("\xC2\x85"),
      BYTES("\xC2\xA0"), BYTES("\xC3\x83"), BYTES("\xC3\x82"), BYTES("\xC3\xA2"),
      BYTES("\xE2\x80\x9A"), BYTES("\xC5\xB8"), BYTES("\xE2\x80\xAE"), BYTES("\xE2\x81\xA7"),
      BYTES("\xE2\x80\xA6"), BYTES("\xE3\x81\xAB"), BYTES("\xED\xA0\x80"), BYTES("\xED\x9F\xBF"),
      BYTES("\xFF"), BYTES("\x80"), BYTES("H\0"), BYTES("\0\0"),
      BYTES("\xED\xA0"), BYTES("\xE2\x80"), BYTES("\xC3")};  // the last three cut
  const std::string heads[] = {"", "", "", BYTES("\xEF\xBB\xBF"), BYTES("\xFF\xFE"),
                               BYTES("\xFE\xFF"), BYTES("\xFF\xFE\0\0")};
  std::vector<std::string> contents;
  for (int i = 0; i < count; ++i) {
    std::string content = heads[random() % std::size(heads)];
    for (unsigned n = random() % pieces; n > 0; --n) content += parts[random() % std::size(parts)];
    contents.push_back(content);
  }
  return contents;
}

}  // namespace

// Streamed in chunks of every small size and in ranges of every small size,
// in order and in reverse, against the reference on the whole content.
TEST(Facts, StreamedAndRangedAgreeWithTheReference) {
  std::vector<std::string> contents = RandomContents(2612, 400, 40);
  for (std::string& longer : RandomContents(99, 100, 300)) contents.push_back(std::move(longer));
  for (const std::string& content : contents) {
    const std::string want = Reference(content);
    SCOPED_TRACE(U8(DecodeLosslessUtf8(content)));
    for (std::size_t chunk : {4, 5, 6, 7, 8, 9, 1000}) {
      ASSERT_EQ(Streamed(content, chunk), want) << "chunk " << chunk;
      for (std::size_t rangeSize : {1, 2, 5, 13}) {
        for (bool reversed : {false, true}) {
          TRangesInOrder runner(chunk, reversed);
          ASSERT_EQ(Ranged(content, runner, chunk, rangeSize), want)
              << "chunk " << chunk << ", range " << rangeSize << (reversed ? ", reversed" : "");
        }
      }
    }
  }
}

// A file without facts asked for is read as far as its kind needs; with
// facts, to its first NUL byte, and as far as the forms of UTF-16 and
// UTF-32 need to fail (here at the two NUL bytes).
TEST(Facts, ReadingStopsWhereTheFactsAreKnown) {
  const std::string content = BYTES("ab\xFF" "c\0\0efgh");
  for (std::size_t available : {4u, 7u, 8u, 10u}) {
    SCOPED_TRACE(available);
    std::vector<std::uint8_t> buffer(7);
    TMemorySource plain(content, available);
    EXPECT_EQ(ClassifyStream(content.size(), plain, buffer.data(), 4), ckText);
    TMemorySource again(content, available);
    TFileFacts facts;
    const TCharsetKind kind =
        ClassifyStream(content.size(), again, buffer.data(), 4, &facts, &again);
    EXPECT_EQ(kind, available >= 8 ? ckText : ckError);
    EXPECT_EQ(facts.Places().firstNul.has_value(), available >= 8);
  }
}

namespace {

class Utf8FactsKernel : public ::testing::TestWithParam<TUtf8FactsKernel> {
 protected:
  void SetUp() override {
    if (!GetParam().usable) GTEST_SKIP() << "this processor cannot run the " << GetParam().name << " scan";
  }
};

std::string Finds(TUtf8FactsScanFunction scan, const std::uint8_t* data, std::size_t size) {
  TTextFinds finds;
  std::size_t stop = 0;
  const TUtf8ScanResult result = FindInBuffer(scan, data, size, 0, finds, stop);
  const auto offset = [](const std::optional<std::uint64_t>& at) {
    return at ? std::to_string(*at) : "-";
  };
  std::string text = std::to_string(result) + " stop=" + std::to_string(stop) +
                     " nul=" + offset(finds.nul) + " surrogate=" + offset(finds.surrogate);
  for (const auto& suspect : finds.suspects) text += " " + offset(suspect);
  return text;
}

// Bytes that make, break or nearly make the patterns; fewer for sequences
// of four.
const std::vector<std::uint8_t> kPatternBytes = {0x00, 0x41, 0x80, 0x81, 0x82, 0x83, 0x9A, 0x9F,
                                                 0xA0, 0xA2, 0xA6, 0xA9, 0xAA, 0xAE, 0xAF, 0xBD,
                                                 0xBF, 0xC2, 0xC3, 0xC5, 0xCB, 0xE2, 0xED, 0xEF};
const std::vector<std::uint8_t> kFewerPatternBytes = {0x00, 0x41, 0x80, 0x82, 0x83, 0xA2,
                                                      0xA4, 0xAA, 0xBD, 0xBF, 0xC2, 0xC3,
                                                      0xC5, 0xE2, 0xED, 0xEF};

}  // namespace

// Every sequence of three and four pattern bytes, after ASCII or after a
// character of two bytes, inside and at the end of a buffer, at places
// around the 64-byte blocks and 256-byte groups: the scan finds what the
// scalar one finds.
TEST_P(Utf8FactsKernel, FindsWhatTheScalarScanFinds) {
  if (GetParam().scan == &DetectUtf8FactsScalar) GTEST_SKIP() << "the judge itself";
  int reportsLeft = 10;
  std::vector<std::uint8_t> buffer(400);
  for (std::size_t length = 3; length <= 4; ++length) {
    const std::vector<std::uint8_t>& alphabet = length == 3 ? kPatternBytes : kFewerPatternBytes;
    const std::vector<std::size_t> places =
        length == 3 ? std::vector<std::size_t>{0, 1, 61, 62, 63, 126, 190, 253, 254, 255, 300}
                    : std::vector<std::size_t>{1, 62, 255};
    std::vector<std::size_t> digit(length, 0);
    for (;;) {
      for (std::size_t place : places) {
        for (std::size_t after : {std::size_t{0}, std::size_t{40}}) {
          for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = 'a' + i % 26;
          if (place >= 2) buffer[place - 2] = 0xC3, buffer[place - 1] = 0xA4;
          for (std::size_t k = 0; k < length; ++k) buffer[place + k] = alphabet[digit[k]];
          const std::size_t size = place + length + after;
          const std::string want = Finds(DetectUtf8FactsScalar, buffer.data(), size);
          const std::string got = Finds(GetParam().scan, buffer.data(), size);
          if (got != want && reportsLeft-- > 0) {
            ADD_FAILURE() << "at " << place << ", " << after << " after: got " << got
                          << ", want " << want;
          }
        }
      }
      std::size_t i = length;
      while (i > 0 && ++digit[i - 1] == alphabet.size()) digit[--i] = 0;
      if (i == 0) break;
    }
  }
}

// Random text of patterns and near misses at every start alignment (the
// AVX-512 scan aligns its loads), with a byte broken now and then.
TEST_P(Utf8FactsKernel, RandomTextAtEveryAlignment) {
  std::vector<std::uint8_t> storage(64 + 1000 + 64);
  const std::size_t skew = (64 - reinterpret_cast<std::uintptr_t>(storage.data()) % 64) % 64;
  int reportsLeft = 10;
  for (const std::string& content : RandomContents(77, 200, 120)) {
    const auto* text = reinterpret_cast<const std::uint8_t*>(content.data());
    const std::string want = Finds(DetectUtf8FactsScalar, text, content.size());
    ASSERT_LE(content.size(), 1000u);
    for (std::size_t offset = 0; offset < 64; offset += 5) {
      std::fill(storage.begin(), storage.end(), 0x80);
      std::uint8_t* start = storage.data() + skew + offset;
      std::copy(content.begin(), content.end(), start);
      const std::string got = Finds(GetParam().scan, start, content.size());
      if (got != want && reportsLeft-- > 0) {
        ADD_FAILURE() << "offset " << offset << ": got " << got << ", want " << want;
      }
    }
  }
}

std::string FactsKernelName(const ::testing::TestParamInfo<TUtf8FactsKernel>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Each, Utf8FactsKernel, ::testing::ValuesIn(Utf8FactsKernels()),
                         FactsKernelName);

// The scalar facts scan, which judges the others, against the reference on
// the shared cases of the UTF-8 scan.
TEST(Utf8FactsScalar, GivesThePlainAnswer) {
  for (const std::string& content : RandomContents(31, 300, 60)) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(content.data());
    TTextFinds finds;
    std::size_t stop = 0;
    EXPECT_EQ(FindInBuffer(DetectUtf8FactsScalar, data, content.size(), 0, finds, stop),
              DetectUtf8Scalar(data, content.size()));
    EXPECT_EQ(stop, FirstInvalidUtf8(data, content.size()));
  }
}

// The nibble tables of the AVX2 scan give the classes the AVX-512 scan
// looks up byte by byte, A3 as the byte before a candidate aside.
TEST(Utf8CandidateTables, NibblesGiveTheClasses) {
  using namespace utf8_candidates;
  const auto byNibbles = [](const NibbleTables& t, unsigned b) {
    return static_cast<std::uint8_t>(t.high[b >> 4] & t.low[b & 15]);
  };
  for (unsigned b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(byNibbles(kFirstNibbles, b), AsFirst(b));
    EXPECT_EQ(byNibbles(kSecondNibbles, b), b == 0xA3 ? kDoubleEncoded : AsSecond(b));
    const std::uint8_t last = AsLast(b);
    // Leads E5, E6, EB as the first byte of a double encoding's second
    // half only hand over a byte more.
    EXPECT_EQ(byNibbles(kLastNibbles, b),
              (b == 0xE5 || b == 0xE6 || b == 0xEB) ? kDoubleEncoded : last);
  }
}
