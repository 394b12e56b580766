/*
 * Checks that content gets the same kind (RTF, Unicode, UTF-8, Text or an error) whether it is
 * judged as bytes in memory, as a chunked stream or as a file on disk. One table of contents feeds
 * all three routes. Where the content is generated or padded, the verdict on the whole content is
 * the reference for the chunked one, so those tests look for disagreement and not for a fixed
 * kind. The facts reported beside the kind (offsets, line, column) are compared with hand-counted
 * values and with a direct scan. Tests that need files write them into a TempDir of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "detect/byte_order_mark.h"
#include "detect/classify.h"
#include "detect/classify_stream.h"
#include "detect/file_facts.h"
#include "detect/file_read.h"
#include "detect/utf8_kernels.h"
#include "detect/utf8_scan.h"
#include "memory_source.h"
#include "test_util.h"
#include "utf8_cases.h"

namespace {

// The bytes are a std::string because it carries its own length: a row can hold zero bytes, and
// the tests pass data() with size(), never a terminated string.
struct ContentRow {
  const char* name;
  std::string bytes;
  TCharsetKind kind;
};

// Every step of the decision before the UTF-8 scan, in the order it is
// taken.
const ContentRow kHeadRows[] = {
    {"empty file", "", ckText},
    {"RTF signature is 4 bytes", BYTES("{\\rt"), ckRtf},
    {"RTF header", BYTES("{\\rtf1\\ansi hello}"), ckRtf},
    {"3 bytes of the signature", BYTES("{\\r"), ckText},
    {"signature in upper case", BYTES("{\\RTF1"), ckText},
    {"UTF-8 mark alone", BYTES("\xEF\xBB\xBF"), ckUtf8Bom},
    {"UTF-8 mark before RTF", BYTES("\xEF\xBB\xBF{\\rtf1"), ckUtf8Bom},
    {"UTF-8 mark before invalid bytes", BYTES("\xEF\xBB\xBF\xFF\xFF"), ckUtf8Bom},
    {"two bytes of the UTF-8 mark", BYTES("\xEF\xBB"), ckText},
    {"UTF-16 LE mark alone", BYTES("\xFF\xFE"), ckUnicode},
    {"UTF-16 BE mark", BYTES("\xFE\xFF\x00\x41"), ckUnicode},
    {"UTF-32 LE mark reads as UTF-16 LE", BYTES("\xFF\xFE\x00\x00"), ckUnicode},
    {"UTF-32 BE mark: FE cannot begin UTF-8", BYTES("\x00\x00\xFE\xFF"), ckText},
    {"UTF-16 LE without mark, ASCII only", BYTES("\x41\x00\x42\x00"), ckText},
};

// The steps above, then the UTF-8 scan's cases: well-formed UTF-8 with a
// multi-byte character is UTF-8, anything else that is left is Text.
const std::vector<ContentRow>& ContentRows() {
  // Built once, on the first call from a running test, and shared from then on. By that time the
  // row tables of this program have been constructed, so their strings can be copied.
  static const std::vector<ContentRow> rows = [] {
    std::vector<ContentRow> all(std::begin(kHeadRows), std::end(kHeadRows));
    for (const Utf8Case& row : kUtf8Cases) {
      // The scan has more results than the decision needs: usUtf8 alone becomes ckUtf8, and every
      // other result, pure ASCII as well as broken sequences, ends as ckText.
      all.push_back({row.name, row.bytes, row.scan == usUtf8 ? ckUtf8 : ckText});
    }
    return all;
  }();
  return rows;
}

}  // namespace

TEST(ClassifyBytes, DecisionTable) {
  for (const ContentRow& row : ContentRows()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ClassifyBytes(reinterpret_cast<const std::uint8_t*>(row.bytes.data()),
                            row.bytes.size()),
              row.kind);
  }
}

// The implementation this processor runs, on the shared cases.
TEST(DetectUtf8, ThreeResults) {
  for (const Utf8Case& row : kUtf8Cases) {
    SCOPED_TRACE(row.name);
    // Compares the scan's own result, which ContentRows folds together. A mix-up between the
    // results that both become ckText would show here and not in the decision table.
    EXPECT_EQ(DetectUtf8(reinterpret_cast<const std::uint8_t*>(row.bytes.data()), row.bytes.size()),
              row.scan);
  }
}

// A mark counts only when it is complete: EF BB and a lone FE give kNone, as does empty input, for
// which the length passed is 0.
TEST(FindByteOrderMark, TableOrderAndLength) {
  const auto mark = [](const std::string& b) {
    return FindByteOrderMark(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
  };
  EXPECT_EQ(mark(BYTES("\xEF\xBB\xBF")), ByteOrderMark::kUtf8);
  EXPECT_EQ(mark(BYTES("\xEF\xBB")), ByteOrderMark::kNone);
  EXPECT_EQ(mark(BYTES("\xFF\xFE")), ByteOrderMark::kUtf16LittleEndian);
  EXPECT_EQ(mark(BYTES("\xFE\xFF")), ByteOrderMark::kUtf16BigEndian);
  EXPECT_EQ(mark(BYTES("\xFE")), ByteOrderMark::kNone);
  EXPECT_EQ(mark(""), ByteOrderMark::kNone);
}

TEST(ClassifyFile, SameDecisionForFilesOnDisk) {
  TempDir dir;
  for (const ContentRow& row : ContentRows()) {
    SCOPED_TRACE(row.name);
    // Each row overwrites the same file, so a row is judged correctly only if the write replaces
    // the former content completely. The empty row leaves a file of zero bytes, which is ckText,
    // unlike a missing file.
    ASSERT_TRUE(dir.Write(u"f.txt", row.bytes));
    EXPECT_EQ(ClassifyFile(dir / u"f.txt"), row.kind);
  }
}

TEST(ClassifyFile, WhatCannotBeReadIsAnError) {
  TempDir dir;
  ASSERT_TRUE(dir.Mkdir(u"sub"));
  EXPECT_EQ(ClassifyFile(dir / u"missing.txt"), ckError);
  EXPECT_EQ(ClassifyFile(dir / u"sub"), ckError);
  // The / operator binds tighter than +, so the directory is joined first and the delimiter and
  // name are appended to the result.
  EXPECT_EQ(ClassifyFile(dir / u"missing-dir" + platform::kPathDelimiter + u"x.txt"), ckError);
  EXPECT_EQ(ClassifyFile(u""), ckError);
  // A directory exists but does not count as an existing file, in line with the ckError it gets
  // above.
  EXPECT_FALSE(platform::IsExistingFile(dir / u"sub"));
  EXPECT_FALSE(platform::IsExistingFile(dir / u"missing.txt"));
}

TEST(ClassifyFile, LinksAreFollowed) {
  TempDir dir;
  // C3 A4 is one two-byte character, so ckUtf8 through the link shows that the target's content
  // was read.
  ASSERT_TRUE(dir.Write(u"target.txt", BYTES("\xC3\xA4")));
  ASSERT_TRUE(dir.Mkdir(u"sub"));
  // Wine keeps links of its own kind; Windows links are not tested there.
  if (platform::Win32PathRules()) GTEST_SKIP() << "symbolic links are tested on POSIX";
  ASSERT_TRUE(platform::testing::MakeSymlink(dir / u"target.txt", dir / u"link.txt"));
  EXPECT_EQ(ClassifyFile(dir / u"link.txt"), ckUtf8);
  // The target gone.txt is never created. Making the link still succeeds, since a symbolic link
  // stores only a path; the failure comes when it is followed.
  ASSERT_TRUE(platform::testing::MakeSymlink(dir / u"gone.txt", dir / u"dangling.txt"));
  EXPECT_EQ(ClassifyFile(dir / u"dangling.txt"), ckError);
  ASSERT_TRUE(platform::testing::MakeSymlink(dir / u"sub", dir / u"dirlink.txt"));
  EXPECT_FALSE(platform::IsExistingFile(dir / u"dirlink.txt"));
  EXPECT_EQ(ClassifyFile(dir / u"dirlink.txt"), ckError);
}

// The delimiter before the file name is dropped, except where it is the root itself: "/a/b/x.txt"
// gives "/a/b", but "/x.txt" gives "/" and not an empty string.
TEST(ParentDirectory, KeepsTheRootDelimiter) {
  if (platform::Win32PathRules()) {
    EXPECT_EQ(platform::ParentDirectory(u"C:\\x.txt"), u"C:\\");
    EXPECT_EQ(platform::ParentDirectory(u"C:\\a\\x.txt"), u"C:\\a");
  } else {
    EXPECT_EQ(platform::ParentDirectory(u"/x.txt"), u"/");
    EXPECT_EQ(platform::ParentDirectory(u"/a/b/x.txt"), u"/a/b");
  }
}

// Win32 path syntax: only Windows refuses these names.
TEST(ClassifyFile, Win32PathRules) {
  TempDir dir;
  if (platform::Win32PathRules()) {
    // The full path of the temporary directory decides how long a name must
    // be to reach 259 and 260 code units.
    const std::size_t base = dir.path().size();
    // Guards the unsigned subtractions below: with a longer base, 259 - base - 4 could wrap round
    // to a huge count.
    ASSERT_LT(base + 5, 259u);
    // The 4 is the length of ".txt". With a base of 40, there are 215 letters and 4 for the
    // ending, and 40 + 219 makes 259.
    const std::u16string name259 = std::u16string(259 - base - 4, u'n') + u".txt";
    const std::u16string name260 = std::u16string(260 - base - 4, u'n') + u".txt";
    ASSERT_TRUE(dir.Write(name259, "x"));
    EXPECT_EQ(ClassifyFile(dir / name259), ckText);
    ASSERT_TRUE(platform::testing::WriteFileBytes(u"\\\\?\\" + (dir / name260), "x"));
    EXPECT_EQ(ClassifyFile(dir / name260), ckError);
    EXPECT_EQ(ClassifyFile(u"\\\\?\\" + (dir / name260)), ckText);
    EXPECT_EQ(ClassifyFile(dir / u"a:b.txt"), ckError);
    EXPECT_EQ(ClassifyFile(dir / u"a\"b.txt"), ckError);
  } else {
    // Ordinary names on POSIX, classified by their content.
    for (const std::u16string name :
         {u"a:b.txt", u"x\"y.txt", u"line\nfeed.txt", u"pipe|.txt", u"<>.txt"}) {
      SCOPED_TRACE(U8(name));
      ASSERT_TRUE(dir.Write(name, BYTES("\xC3\xA4")));
      EXPECT_EQ(ClassifyFile(dir / name), ckUtf8);
    }
    // FF and FE cannot occur in UTF-8, so this name is no valid text. Writing and classifying both
    // use the decoded form, which must lead back to the same raw bytes. The bytes belong to the
    // name only; the content is RTF.
    const std::u16string invalid = DecodeLosslessUtf8("\xFF\xFEname.txt");
    ASSERT_TRUE(dir.Write(invalid, BYTES("{\\rtf1")));
    EXPECT_EQ(ClassifyFile(dir / invalid), ckRtf);
  }
}

TEST(ClassifyFile, FifoIsAnErrorAndNeverBlocks) {
  TempDir dir;
  if (!platform::testing::MakeFifo(dir / u"pipe.txt")) GTEST_SKIP() << "no FIFOs here";
  // The existence check accepts a FIFO, so it cannot be what turns the FIFO away; ClassifyFile has
  // to refuse it by other means. An ordinary open for reading would wait for a writer, and the
  // test would hang.
  EXPECT_TRUE(platform::IsExistingFile(dir / u"pipe.txt"));
  EXPECT_EQ(ClassifyFile(dir / u"pipe.txt"), ckError);
  ASSERT_TRUE(platform::testing::MakeSymlink(dir / u"pipe.txt", dir / u"pipelink.txt"));
  EXPECT_EQ(ClassifyFile(dir / u"pipelink.txt"), ckError);
  // The device /dev/zero delivers bytes without end, so reading it to the end would never finish.
  // The link also shows that the type of the target counts, not that of the link.
  ASSERT_TRUE(platform::testing::MakeSymlink(u"/dev/zero", dir / u"zero.txt"));
  EXPECT_EQ(ClassifyFile(dir / u"zero.txt"), ckError);
}

// The file is read in chunks; sequences cut by a chunk's end are carried to
// the next one. Reading a file must give what the whole content gives.
TEST(ClassifyFile, ChunkBoundariesDoNotChangeTheResult) {
  TempDir dir;
  const std::size_t chunk = kClassifyChunkSize;
  const std::string sequences[] = {
      BYTES("\xC3\xA4"), BYTES("\xE2\x82\xAC"), BYTES("\xF0\x9F\x98\x80"),  // valid
      BYTES("\xED\xA0\x80"),                                                // surrogate, valid here
      BYTES("\xE2\x82"), BYTES("\xC3"), BYTES("\xE2\x28\xA1"),              // cut or broken
      BYTES("\xFF"), BYTES("\x80\x80"),
  };
  for (const std::string& sequence : sequences) {
    // Moves the sequence across the end of the first chunk. Four bytes starting at chunk - 4 just
    // fit, at chunk - 1 only the first byte is inside, and at chunk + 1 the whole sequence lies in
    // the second chunk.
    for (std::size_t before = chunk - 4; before <= chunk + 1; ++before) {
      // With 0 the file ends right after the sequence, so a cut one stays incomplete; with 1 a
      // letter follows and breaks it; with a full chunk, reading goes on well past it.
      for (std::size_t after : {std::size_t{0}, std::size_t{1}, chunk}) {
        std::string content(before, 'a');
        content += sequence;
        content.append(after, 'b');
        SCOPED_TRACE(testing::Message() << "sequence of " << sequence.size() << " bytes at "
                                        << before << ", then " << after);
        ASSERT_TRUE(dir.Write(u"big.txt", content));
        EXPECT_EQ(ClassifyFile(dir / u"big.txt"),
                  ClassifyBytes(reinterpret_cast<const std::uint8_t*>(content.data()),
                                content.size()));
      }
    }
  }
}

TEST(ClassifyFile, LargeFilesAgreeWithTheWholeContent) {
  TempDir dir;
  std::uint32_t seed = 20261215;
  // The fixed seed and the wrapping 32-bit arithmetic give the same contents on every run, so a
  // failing round can be repeated. Each call advances the captured seed.
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const std::string pieces[] = {"a", "Zeile\r\n", BYTES("\xC3\xA4"), BYTES("\xE2\x82\xAC"),
                                BYTES("\xF0\x9F\x98\x80")};
  for (int round = 0; round < 6; ++round) {
    std::string content;
    // Sizes run through one, two and three chunks plus 0 to 4999 bytes, so the last read is
    // usually a partial one. Appending whole pieces may overshoot the size by a few bytes.
    const std::size_t size = kClassifyChunkSize * (1 + round % 3) + next() % 5000;
    while (content.size() < size) content += pieces[next() % 5];
    // Odd rounds get one FF byte, which no UTF-8 sequence may contain; it can land in any chunk,
    // so an early verdict of UTF-8 would be caught.
    if (round % 2 == 1) content[next() % content.size()] = static_cast<char>(0xFF);
    SCOPED_TRACE(round);
    ASSERT_TRUE(dir.Write(u"big.txt", content));
    EXPECT_EQ(ClassifyFile(dir / u"big.txt"),
              ClassifyBytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
  }
}

namespace {


TCharsetKind Streamed(const std::string& content, std::size_t chunk, std::size_t available) {
  // The three extra bytes leave room for the start of a character cut by the chunk's end: at most
  // three bytes of a four-byte character can be waiting for the rest.
  std::vector<std::uint8_t> buffer(chunk + 3);
  TMemorySource source(content, available);
  // Announces the full size whatever the source can deliver, so an `available` below it plays a
  // file that turns out shorter than expected.
  return ClassifyStream(content.size(), source, buffer.data(), chunk);
}

TCharsetKind Whole(const std::string& content) {
  return ClassifyBytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
}

}  // namespace

TEST(ClassifyStream, EveryChunkSizeAgreesWithTheWholeContent) {
  std::vector<std::string> contents;
  for (const ContentRow& row : ContentRows()) {
    contents.push_back(row.bytes);
    // The prefix moves marks and RTF signatures away from the start, where they no longer decide.
    // It also shifts the row by seven bytes: with chunks of 4, its first byte is the last one of
    // the second chunk.
    contents.push_back("abcdefg" + row.bytes + "xyz");
  }
  std::uint32_t seed = 7;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const std::string pieces[] = {"a", BYTES("\xC3\xA4"), BYTES("\xE2\x82\xAC"),
                                BYTES("\xF0\x9F\x98\x80"), BYTES("\xED\xBF\xBF")};
  for (int i = 0; i < 300; ++i) {
    std::string content;
    for (unsigned n = next() % 40; n > 0; --n) content += pieces[next() % 5];
    // The check for empty content prevents a remainder by zero, as the loop above may add no
    // piece. Since C++17 the right side of an assignment is evaluated first, so the byte is drawn
    // before its position.
    if (i % 3 == 0 && !content.empty()) content[next() % content.size()] = static_cast<char>(next());
    contents.push_back(content);
  }
  for (const std::string& content : contents) {
    // Even the smallest chunk holds the whole four-byte RTF signature and the longest UTF-8
    // character.
    for (std::size_t chunk = 4; chunk <= 11; ++chunk) {
      SCOPED_TRACE(testing::Message() << "chunk " << chunk << ", size " << content.size());
      ASSERT_EQ(Streamed(content, chunk, content.size()), Whole(content));
    }
  }
}

TEST(ClassifyStream, ContentThatEndsEarlyIsAnErrorUnlessDecided) {
  // Eight bytes are announced and seven arrive. The first four are plain ASCII and decide nothing,
  // and the second read comes up one byte short.
  EXPECT_EQ(Streamed("abcdefgh", 4, 7), ckError);
  EXPECT_EQ(Streamed("abcdefgh", 4, 0), ckError);
  // Decided by the first chunk (a mark, a broken byte): the rest is never read.
  EXPECT_EQ(Streamed(BYTES("\xEF\xBB\xBF" "abcdefgh"), 4, 4), ckUtf8Bom);
  // The literal is split because a hex escape takes in every hex digit that follows: "\xFFdef"
  // would be read as one escape.
  EXPECT_EQ(Streamed(BYTES("ab\xFF" "defgh"), 4, 4), ckText);
}

namespace {

TFileFacts StreamedFacts(const std::string& content, std::size_t chunk, TCharsetKind& kind) {
  std::vector<std::uint8_t> buffer(chunk + 3);
  TMemorySource source(content, content.size());
  TFileFacts facts;
  // The same source object is passed twice, once to be read and once as the last argument, so it
  // must outlive the whole call.
  kind = ClassifyStream(content.size(), source, buffer.data(), chunk, &facts, &source);
  return facts;
}

// Writes a missing value as "-", which keeps it apart from offset 0 and lets the tables below hold
// plain strings.
std::string Opt(const std::optional<std::uint64_t>& value) {
  return value ? std::to_string(*value) : "-";
}

}  // namespace

// What the check mode and the JSON output report of a file, by content.
TEST(ClassifyStream, FactsOfTheContent) {
  using D = TTextDetail;
  struct Row {
    const char* name;
    std::string bytes;
    TCharsetKind kind;
    TTextDetail text;
    const char* firstNonAscii;
    const char* firstInvalid;
    const char* line;
  } rows[] = {
      {"empty", "", ckText, D::kEmpty, "-", "-", "-"},
      {"ASCII", BYTES("ab\ncd\n"), ckText, D::kAscii, "-", "-", "-"},
      {"cp1252 at 1", BYTES("M\xFCller"), ckText, D::kEightBit, "1", "1", "1"},
      {"after two lines", BYTES("a\nb\r\nc\xE4"), ckText, D::kEightBit, "6", "6", "3"},
      {"umlaut, then a broken byte", BYTES("\xC3\xA4\n\xFF"), ckText, D::kEightBit, "0", "3", "2"},
      {"cut at the end", BYTES("ab\xE2\x82"), ckText, D::kEightBit, "2", "2", "1"},
      {"broken third byte", BYTES("x\xE1\x80\xC0"), ckText, D::kEightBit, "1", "1", "1"},
      {"UTF-8", BYTES("ab\xC3\xA4"), ckUtf8, D::kNone, "2", "-", "-"},
      {"RTF", BYTES("{\\rtf1 \xE4}"), ckRtf, D::kNone, "-", "-", "-"},
      {"UTF-16 mark", BYTES("\xFF\xFE" "a\0"), ckUnicode, D::kNone, "-", "-", "-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TCharsetKind kind = ckError;
    // A chunk of 65536 bytes takes in each row at once; chunk boundaries have a test of their own
    // below.
    const TFileFacts facts = StreamedFacts(row.bytes, 1 << 16, kind);
    EXPECT_EQ(kind, row.kind);
    EXPECT_EQ(facts.size, row.bytes.size());
    EXPECT_EQ(facts.text, row.text);
    EXPECT_EQ(Opt(facts.firstNonAscii), row.firstNonAscii);
    EXPECT_EQ(Opt(facts.firstInvalid), row.firstInvalid);
    EXPECT_EQ(Opt(facts.line), row.line);
  }
}

// The offsets and the line count across chunk boundaries, wherever they
// fall, against the scan of the whole content.
TEST(ClassifyStream, FactsDoNotDependOnTheChunkSize) {
  std::uint32_t seed = 11;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const std::string pieces[] = {"a", "\n", BYTES("\xC3\xA4"), BYTES("\xE2\x82\xAC"),
                                BYTES("\xF0\x9F\x98\x80")};
  for (int i = 0; i < 300; ++i) {
    std::string content = "x";  // no mark or RTF can begin it
    for (unsigned n = next() % 60; n > 0; --n) content += pieces[next() % 5];
    // Setting the top bit makes the byte non-ASCII, yet it need not break the content: in place of
    // the A4 in C3 A4, a byte such as 85 still forms a valid character. Hence the condition before
    // the comparison with the scan.
    if (i % 2 == 0) content[next() % content.size()] = static_cast<char>(next() | 0x80);
    TCharsetKind whole = ckError;
    const TFileFacts want = StreamedFacts(content, 1 << 16, whole);
    const auto* data = reinterpret_cast<const std::uint8_t*>(content.data());
    if (whole == ckText && want.text == TTextDetail::kEightBit) {
      const std::size_t stop = FirstInvalidUtf8(data, content.size());
      ASSERT_EQ(want.firstInvalid, stop);
      ASSERT_EQ(want.line, std::count(content.begin(), content.begin() + stop, '\n') + 1u);
    }
    for (std::size_t chunk = 4; chunk <= 11; ++chunk) {
      SCOPED_TRACE(testing::Message() << "chunk " << chunk << ", content " << i);
      TCharsetKind kind = ckError;
      const TFileFacts got = StreamedFacts(content, chunk, kind);
      ASSERT_EQ(kind, whole);
      ASSERT_EQ(Opt(got.firstNonAscii), Opt(want.firstNonAscii));
      ASSERT_EQ(Opt(got.firstInvalid), Opt(want.firstInvalid));
      ASSERT_EQ(Opt(got.line), Opt(want.line));
      ASSERT_EQ(got.text, want.text);
    }
  }
}

// A file on disk: the first broken byte after 300 KiB, beyond the first
// read chunk, with its line.
TEST(ClassifyFile, FactsOfAFileBeyondTheFirstChunk) {
  TempDir dir;
  std::string content;
  for (int line = 0; line < 5000; ++line) content += std::string(60, 'a') + "\n";  // 305,000 bytes
  // The umlaut takes 2 bytes, " ok" and its line end 4, and M 1, so FC stands 7 bytes after the
  // 305,000. Its line follows 5000 filler lines and the umlaut's line, hence 5002, and M before it
  // makes it column 2.
  content += BYTES("\xC3\xA4 ok\nM\xFCller\n");
  ASSERT_TRUE(dir.Write(u"f.txt", content));
  TFileFacts facts;
  EXPECT_EQ(ClassifyFile(dir / u"f.txt", {&facts}), ckText);
  EXPECT_EQ(facts.firstNonAscii, 305000u);
  EXPECT_EQ(facts.firstInvalid, 305000u + 7);
  EXPECT_EQ(facts.line, 5002u);
  EXPECT_EQ(facts.column, 2u);
  EXPECT_EQ(facts.text, TTextDetail::kEightBit);
  // Reuses the facts filled by the call before: a failed call must leave no size behind from an
  // earlier file.
  EXPECT_EQ(ClassifyFile(dir / u"missing.txt", {&facts}), ckError);
  EXPECT_FALSE(facts.size);
}
