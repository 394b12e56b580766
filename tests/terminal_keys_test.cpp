// Terminal bytes to input records, and the cursor position report: the
// decoding the POSIX console reads its terminal through.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/console_device.h"
#include "platform/posix/terminal_keys.h"
#include "test_util.h"

namespace {

// One word per record: Esc, Seq (a key without a character), Enter, the
// character itself when printable ASCII, else U+XXXX.
std::string Describe(const std::vector<platform::InputRecord>& records) {
  std::string out;
  for (const platform::InputRecord& r : records) {
    if (!out.empty()) out += ' ';
    // The tests run in order, so a record that is no key press, such as a release, spoils the
    // expected text whatever character it carries.
    if (r.kind != platform::InputKind::kKey || !r.keyDown) {
      out += "NotAPress";
    } else if (r.virtualKey == platform::kVirtualKeyEscape && r.character == 0x1B) {
      out += "Esc";
    } else if (r.virtualKey == platform::kVirtualKeyEscape || r.character == 0x1B) {
      out += "HalfEsc";  // must never happen: Esc is both or neither
    } else if (r.character == 0) {
      // Tested only after both Esc cases, so a record with the Esc key code but no character shows
      // as HalfEsc and cannot pass for a plain Seq.
      out += "Seq";
    } else if (r.character == u'\r') {
      out += "Enter";
    } else if (r.character > 0x20 && r.character < 0x7F) {
      // The lower bound leaves out the space: it prints as U+0020, since a bare space already
      // separates the words.
      out += static_cast<char>(r.character);
    } else {
      char hex[16];
      // Four digits are a minimum width. A character beyond the BMP arrives as two records and so
      // prints as two words, U+D83D U+DE00 for the bytes F0 9F 98 80.
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(r.character));
      out += hex;
    }
  }
  return out;
}

// A single-byte codeset, as a Latin-1 locale decodes it.
int DecodeLatin1(std::string_view bytes, char32_t& c) {
  // The result is the number of bytes used up; with 0 the character is left unset.
  if (bytes.empty()) return 0;
  // Without the cast, a signed char 0xFC would widen to 0xFFFFFFFC instead of U+00FC.
  c = static_cast<unsigned char>(bytes[0]);
  return 1;
}

}  // namespace

TEST(TerminalKeys, DecodesKeysAndHoldsBackWhatMayStillCome) {
  // 42 bytes in all: ESC, [ and forty digits. Cut at 32, the first 32 become one Seq and the ten
  // digits left over come out as ordinary keys.
  const std::string longSequence = "\x1B[" + std::string(40, '1');
  struct Row {
    const char* name;
    std::string bytes;
    // True means nothing more will follow, so an unfinished tail must be turned into records
    // instead of being held back.
    bool settled;
    const char* records;
    // What must remain in the buffer for the next call; empty when everything was decoded.
    std::string left;
  } rows[] = {
      {"letters", "jN", false, "j N", ""},
      {"CR and LF are both Enter", "\r\n", false, "Enter Enter", ""},
      {"lone ESC at the end waits", "\x1B", false, "", "\x1B"},
      {"lone ESC, nothing followed: Esc", "\x1B", true, "Esc", ""},
      // A buffered Esc typed just before another key is not lost.
      {"ESC then a letter: Esc and the letter", "\x1Bj", false, "Esc j", ""},
      {"ESC ESC: the first is Esc, the second waits", "\x1B\x1B", false, "Esc", "\x1B"},
      {"cursor up, CSI form", "\x1B[A", false, "Seq", ""},
      {"cursor up, SS3 form", "\x1BOA", false, "Seq", ""},
      {"F5 with a parameter", "\x1B[15~", false, "Seq", ""},
      {"Ctrl+Right with modifiers", "\x1B[1;5C", false, "Seq", ""},
      {"Linux console F1", "\x1B[[A", false, "Seq", ""},
      {"keys behind a sequence", "\x1B[Bx\x1Bq", false, "Seq x Esc q", ""},
      {"unfinished sequence waits", "\x1B[1;", false, "", "\x1B[1;"},
      {"unfinished sequence, nothing followed: one key", "\x1B[1;", true, "Seq", ""},
      {"ESC [ alone, nothing followed: one key", "\x1B[", true, "Seq", ""},
      {"a control byte ends a garbled sequence", "\x1B[1\r", false, "Seq Enter", ""},
      {"overlong sequence is cut at 32 bytes", longSequence, false, "Seq 1 1 1 1 1 1 1 1 1 1",
       ""},
      {"UTF-8 u umlaut", "\xC3\xBC", false, "U+00FC", ""},
      {"UTF-8 cut off waits", "a\xC3", false, "a", "\xC3"},
      {"UTF-8 cut off, nothing followed: U+FFFD", "\xC3", true, "U+FFFD", ""},
      {"a byte that begins no character", "\xFF" "a", false, "U+FFFD a", ""},
      {"overlong form refused", "\xC0\xAF", false, "U+FFFD U+FFFD", ""},
      {"beyond the BMP: two halves", "\xF0\x9F\x98\x80", false, "U+D83D U+DE00", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A copy, because the decoder removes what it has used from the string it is given.
    std::string bytes = row.bytes;
    std::vector<platform::InputRecord> records;
    platform::DecodeTerminalKeys(bytes, row.settled, platform::DecodeUtf8Character, records);
    EXPECT_EQ(Describe(records), row.records);
    EXPECT_EQ(bytes, row.left);
  }
}

TEST(TerminalKeys, CharactersComeFromTheCodesetDecoder) {
  // As UTF-8 neither FC nor E4 could begin a character here, so the two umlauts prove that the
  // passed decoder is used. The cursor key and Enter must come out the same with either decoder.
  std::string bytes = "\xFC\xE4\x1B[A\r";
  std::vector<platform::InputRecord> records;
  platform::DecodeTerminalKeys(bytes, false, DecodeLatin1, records);
  EXPECT_EQ(Describe(records), "U+00FC U+00E4 Seq Enter");
}

TEST(TerminalKeys, TakesTheCursorReportAndLeavesTheKeys) {
  struct Row {
    const char* name;
    std::string bytes;
    // Offset where the search starts. In the row with two reports the first is 6 bytes long, so 6
    // skips it and 5;6 is taken.
    std::size_t from;
    bool found;
    int row, column;
    std::string left;
  } rows[] = {
      {"answer alone", "\x1B[12;40R", 0, true, 12, 40, ""},
      {"keys around it stay", "ab\x1B[3;4Rcd", 0, true, 3, 4, "abcd"},
      {"a cursor key before it stays", "\x1B[A\x1B[2;3R", 0, true, 2, 3, "\x1B[A"},
      {"an ESC still waiting before it stays", "\x1B\x1B[2;3R", 1, true, 2, 3, "\x1B"},
      {"nothing before `from` is taken", "\x1B[1;2R\x1B[5;6R", 6, true, 5, 6, "\x1B[1;2R"},
      {"unfinished answer", "\x1B[12;4", 0, false, 0, 0, "\x1B[12;4"},
      {"no numbers", "\x1B[;R", 0, false, 0, 0, "\x1B[;R"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string bytes = row.bytes;
    int r = 0, c = 0;
    EXPECT_EQ(platform::TakeCursorReport(bytes, row.from, r, c), row.found);
    // The numbers count only when a report was found; after a failure the test asks nothing of
    // them.
    if (row.found) {
      EXPECT_EQ(r, row.row);
      EXPECT_EQ(c, row.column);
    }
    // Checked after a failure too: an unfinished or empty report must stay in the buffer byte for
    // byte.
    EXPECT_EQ(bytes, row.left);
  }
}
