// Every implementation of the UTF-8 scan against a judge: short byte
// sequences placed across vector and block boundaries and at the very end of
// a buffer, seeded random UTF-8 with one byte corrupted at every offset, and
// a table of known answers. The judge of the faster implementations is the
// reference, DetectUtf8Scalar; the judge of the reference is a decoder
// written apart from it (utf8_reference.h), so that a fault of the reference
// cannot pass as the truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "detect/utf8_kernels.h"
#include "test_util.h"
#include "utf8_cases.h"
#include "utf8_reference.h"

// Implementations print by their name in test output.
void PrintTo(const TUtf8Kernel& kernel, std::ostream* os) { *os << kernel.name; }

namespace {

const char* ResultName(TUtf8ScanResult result) {
  switch (result) {
    case usAsciiOnly:
      return "AsciiOnly";
    case usUtf8:
      return "Utf8";
    case usOther:
      return "Other";
  }
  return "?";
}

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  char digits[4];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof digits, i ? " %02X" : "%02X", bytes[i]);
    text += digits;
  }
  return text;
}

// A sequence placed in ASCII: `before` ASCII bytes, the sequence, `after`
// ASCII bytes. The SIMD scans work in 64-byte blocks of 16-, 32- or 64-byte
// vectors, and AVX2 and AVX-512 shuffle within 16-byte lanes, so the places
// that matter are the 16-, 32- and 64-byte boundaries, the last bytes of a
// block (a sequence left open for the next block) and the end of the buffer
// (cut sequences, the NUL-padded last block). With more than 128 ASCII bytes
// in front, the double-block skip over ASCII comes first. (The AVX-512 scan
// counts its blocks from a 64-byte address boundary instead of the start of
// the buffer; EveryStartAlignment covers that.)
struct Placement {
  std::size_t before;
  std::size_t after;
};

// Every sequence starts one and two bytes before each boundary, so that each
// split of a sequence of up to four bytes across it occurs; and sits at the
// very end of the buffer, once inside the padded last block, once ending a
// full block.
std::vector<Placement> BoundaryPlacements(std::size_t length) {
  std::vector<Placement> placements = {{0, 0}, {0, 5}, {64 - length, 0}, {128 - length, 0},
                                       {70 - length, 0}, {200, 0}, {130, 30}, {190, 3},
                                       // inside and at the end of 256-byte groups
                                       {400, 300}, {576 - length, 0}, {700, 1}};
  for (std::size_t boundary : {16, 32, 48, 64, 128, 192, 320, 384, 448, 576}) {
    for (std::size_t back = 1; back <= 3 && back <= length; ++back) {
      placements.push_back({boundary - back, 20});
    }
  }
  return placements;
}

// Two placements for the 16.7 million sequences of three bytes, where the
// value of each byte matters, not its place (the places are covered by the
// boundary bytes): alone, in the NUL-padded last block, and ending a full
// block, where the test for a sequence left open applies.
std::vector<Placement> QuickPlacements() { return {{0, 0}, {61, 0}}; }

// Beyond the end of every buffer handed to a scan lie continuation bytes
// that would complete any cut sequence: a scan that reads past the end gets
// a wrong answer instead of a lucky one.
constexpr std::size_t kGuardSize = 64;
constexpr std::uint8_t kGuardByte = 0x80;

// One ASCII buffer per placement into which each sequence is copied.
class Frames {
 public:
  Frames(std::size_t length, const std::vector<Placement>& placements) : length_(length) {
    for (const Placement& placement : placements) {
      const std::size_t size = placement.before + length + placement.after;
      std::vector<std::uint8_t> buffer(size + kGuardSize, kGuardByte);
      for (std::size_t i = 0; i < size; ++i) {
        buffer[i] = static_cast<std::uint8_t>((i * 37 + 11) % 0x80);  // NUL and DEL included
      }
      frames_.push_back({placement, size, std::move(buffer)});
    }
  }

  // Runs scan on the sequence in every placement; returns the number of
  // results that differ from `expected` (inside ASCII) and `expectedAtEnd`
  // (with nothing after it), reporting the first few.
  int Check(TUtf8ScanFunction scan, const std::uint8_t* sequence, TUtf8ScanResult expected,
            TUtf8ScanResult expectedAtEnd, int& reportsLeft) {
    int mismatches = 0;
    for (Frame& frame : frames_) {
      std::memcpy(frame.buffer.data() + frame.placement.before, sequence, length_);
      const TUtf8ScanResult want = frame.placement.after == 0 ? expectedAtEnd : expected;
      const TUtf8ScanResult got = scan(frame.buffer.data(), frame.size);
      if (got == want) continue;
      ++mismatches;
      if (reportsLeft > 0) {
        --reportsLeft;
        ADD_FAILURE() << "sequence " << Hex(sequence, length_) << " after "
                      << frame.placement.before << " and before " << frame.placement.after
                      << " ASCII bytes: got " << ResultName(got) << ", want " << ResultName(want);
      }
    }
    return mismatches;
  }

 private:
  struct Frame {
    Placement placement;
    std::size_t size;  // without the guard
    std::vector<std::uint8_t> buffer;
  };
  std::size_t length_;
  std::vector<Frame> frames_;
};

// The judge's answers for a sequence inside ASCII and at the end of a
// buffer. ASCII around a sequence changes nothing in the table except that
// a sequence is no longer cut by the end.
void AnswersOf(TUtf8ScanFunction judge, const std::uint8_t* sequence, std::size_t length,
               TUtf8ScanResult& inside, TUtf8ScanResult& atEnd) {
  std::uint8_t followed[8];
  std::memcpy(followed, sequence, length);
  followed[length] = 'a';
  inside = judge(followed, length + 1);
  atEnd = judge(sequence, length);
}

// Calls visit for every sequence of `length` bytes drawn from `alphabet`.
template <typename Visit>
void ForEachSequence(const std::vector<std::uint8_t>& alphabet, std::size_t length, Visit visit) {
  std::vector<std::size_t> digit(length, 0);
  std::uint8_t sequence[8];
  for (;;) {
    for (std::size_t i = 0; i < length; ++i) sequence[i] = alphabet[digit[i]];
    visit(sequence);
    std::size_t i = length;
    while (i > 0 && ++digit[i - 1] == alphabet.size()) digit[--i] = 0;
    if (i == 0) return;
  }
}

std::vector<std::uint8_t> AllBytes() {
  std::vector<std::uint8_t> bytes(256);
  for (int b = 0; b < 256; ++b) bytes[b] = static_cast<std::uint8_t>(b);
  return bytes;
}

// The edges of every range in the table: ASCII, the continuation ranges that
// E0, ED, F0 and F4 narrow or widen, the leads that cannot begin a sequence,
// and the first and last lead of each length.
const std::vector<std::uint8_t> kBoundaryBytes = {
    0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
    0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};

// The judge's answers for every sequence of `length` bytes drawn from
// `alphabet`, in the order ForEachSequence visits them: inside ASCII in the
// low half of each byte, at the end in the high half. Worked out once per
// judge and shared by every implementation it judges.
const std::vector<std::uint8_t>& AnswerTable(TUtf8ScanFunction judge,
                                             const std::vector<std::uint8_t>& alphabet,
                                             std::size_t length) {
  static std::map<std::tuple<TUtf8ScanFunction, std::vector<std::uint8_t>, std::size_t>,
                  std::vector<std::uint8_t>>
      tables;
  std::vector<std::uint8_t>& table = tables[{judge, alphabet, length}];
  if (table.empty()) {
    ForEachSequence(alphabet, length, [&](const std::uint8_t* sequence) {
      TUtf8ScanResult inside, atEnd;
      AnswersOf(judge, sequence, length, inside, atEnd);
      table.push_back(static_cast<std::uint8_t>(inside | atEnd << 4));
    });
  }
  return table;
}

int CheckAllSequences(TUtf8ScanFunction scan, TUtf8ScanFunction judge,
                      const std::vector<std::uint8_t>& alphabet, std::size_t length,
                      const std::vector<Placement>& placements) {
  const std::vector<std::uint8_t>& answers = AnswerTable(judge, alphabet, length);
  Frames frames(length, placements);
  int reportsLeft = 10;
  int mismatches = 0;
  std::size_t index = 0;
  ForEachSequence(alphabet, length, [&](const std::uint8_t* sequence) {
    const std::uint8_t answer = answers[index++];
    mismatches += frames.Check(scan, sequence, static_cast<TUtf8ScanResult>(answer & 0x0F),
                               static_cast<TUtf8ScanResult>(answer >> 4), reportsLeft);
  });
  return mismatches;
}

// Random well-formed text of about `size` bytes: runs of ASCII (some longer
// than two blocks) between characters of two, three and four bytes, encoded
// surrogates among them.
std::vector<std::uint8_t> RandomUtf8(std::mt19937& random, std::size_t size) {
  std::vector<std::uint8_t> text;
  std::uniform_int_distribution<int> kind(0, 9);
  while (text.size() < size) {
    switch (kind(random)) {
      case 0: {
        const std::size_t run = std::uniform_int_distribution<std::size_t>(1, 150)(random);
        for (std::size_t i = 0; i < run; ++i) text.push_back(random() % 0x80);
        break;
      }
      case 1:
      case 2:
      case 3:
        text.push_back(random() % 0x80);
        break;
      case 4:
      case 5: {
        const unsigned c = std::uniform_int_distribution<unsigned>(0x80, 0x7FF)(random);
        text.push_back(0xC0 | c >> 6);
        text.push_back(0x80 | (c & 0x3F));
        break;
      }
      case 6:
      case 7: {
        const unsigned c = std::uniform_int_distribution<unsigned>(0x800, 0xFFFF)(random);
        text.push_back(0xE0 | c >> 12);
        text.push_back(0x80 | (c >> 6 & 0x3F));
        text.push_back(0x80 | (c & 0x3F));
        break;
      }
      default: {
        const unsigned c = std::uniform_int_distribution<unsigned>(0x10000, 0x10FFFF)(random);
        text.push_back(0xF0 | c >> 18);
        text.push_back(0x80 | (c >> 12 & 0x3F));
        text.push_back(0x80 | (c >> 6 & 0x3F));
        text.push_back(0x80 | (c & 0x3F));
        break;
      }
    }
  }
  return text;
}

class Utf8Kernel : public ::testing::TestWithParam<TUtf8Kernel> {
 protected:
  void SetUp() override {
    if (!GetParam().usable) GTEST_SKIP() << "this processor cannot run the " << GetParam().name << " scan";
  }
  TUtf8ScanFunction scan() const { return GetParam().scan; }
  // What the generated inputs are held against: the reference, or for the
  // reference itself the decoder.
  TUtf8ScanFunction judge() const {
    return GetParam().scan == &DetectUtf8Scalar ? &ScanByDecoding : &DetectUtf8Scalar;
  }
};

TEST_P(Utf8Kernel, KnownAnswersAtEveryPlace) {
  for (const Utf8Case& row : kUtf8Cases) {
    SCOPED_TRACE(row.name);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row.bytes.data());
    // Inside ASCII the answer stays: a cut sequence followed by an ASCII
    // byte is just as wrong as one cut by the end.
    for (const Placement& placement : BoundaryPlacements(row.bytes.size())) {
      std::vector<std::uint8_t> buffer(placement.before, 'x');
      buffer.insert(buffer.end(), bytes, bytes + row.bytes.size());
      buffer.insert(buffer.end(), placement.after, 'y');
      const std::size_t size = buffer.size();
      buffer.insert(buffer.end(), kGuardSize, kGuardByte);
      EXPECT_EQ(scan()(buffer.data(), size), row.scan)
          << "after " << placement.before << ", before " << placement.after << " ASCII bytes";
    }
  }
}

TEST_P(Utf8Kernel, AllSequencesOfOneAndTwoBytesAtEveryPlace) {
  EXPECT_EQ(CheckAllSequences(scan(), judge(), AllBytes(), 1, BoundaryPlacements(1)), 0);
  EXPECT_EQ(CheckAllSequences(scan(), judge(), AllBytes(), 2, BoundaryPlacements(2)), 0);
}

TEST_P(Utf8Kernel, AllSequencesOfThreeBytes) {
  EXPECT_EQ(CheckAllSequences(scan(), judge(), AllBytes(), 3, QuickPlacements()), 0);
}

TEST_P(Utf8Kernel, BoundaryBytesInThreeAndFourAtEveryPlace) {
  EXPECT_EQ(CheckAllSequences(scan(), judge(), kBoundaryBytes, 3, BoundaryPlacements(3)), 0);
  EXPECT_EQ(CheckAllSequences(scan(), judge(), kBoundaryBytes, 4, BoundaryPlacements(4)), 0);
}

// Each byte of random text in turn replaced by bytes that break or bend the
// table, and the text cut at every length.
TEST_P(Utf8Kernel, CorruptedRandomText) {
  std::mt19937 random(20240611);
  const std::uint8_t replacements[] = {0x41, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                       0xE0, 0xED, 0xF0, 0xF4, 0xF5, 0xFF};
  int reportsLeft = 10;
  const auto compare = [&](const std::vector<std::uint8_t>& text, std::size_t size,
                           const char* what, std::size_t where) {
    const TUtf8ScanResult want = judge()(text.data(), size);
    const TUtf8ScanResult got = scan()(text.data(), size);
    if (got != want && reportsLeft-- > 0) {
      ADD_FAILURE() << what << " at " << where << " of " << Hex(text.data(), size) << ": got "
                    << ResultName(got) << ", want " << ResultName(want);
    }
  };
  for (int round = 0; round < 60; ++round) {
    std::vector<std::uint8_t> text =
        RandomUtf8(random, std::uniform_int_distribution<std::size_t>(1, 400)(random));
    ASSERT_NE(judge()(text.data(), text.size()), usOther);
    for (std::size_t size = 0; size <= text.size(); ++size) compare(text, size, "cut", size);
    for (std::size_t at = 0; at < text.size(); ++at) {
      const std::uint8_t original = text[at];
      for (std::uint8_t replacement : replacements) {
        text[at] = replacement;
        compare(text, text.size(), "replaced", at);
      }
      text[at] = static_cast<std::uint8_t>(random());
      compare(text, text.size(), "replaced", at);
      text[at] = original;
    }
  }
}

// The same texts starting at every offset from a 64-byte boundary, for
// scans that align their loads: the first and last blocks are then partial
// at both ends. Bytes outside each text are continuation bytes, so a scan
// that takes in a byte before or after it goes wrong.
TEST_P(Utf8Kernel, EveryStartAlignment) {
  std::mt19937 random(991);
  int reportsLeft = 10;
  std::vector<std::uint8_t> storage(64 + 512 + 64 + kGuardSize);
  const std::size_t skew =
      (64 - reinterpret_cast<std::uintptr_t>(storage.data()) % 64) % 64;  // to the first boundary
  for (int round = 0; round < 40; ++round) {
    std::vector<std::uint8_t> text =
        RandomUtf8(random, std::uniform_int_distribution<std::size_t>(0, 300)(random));
    text.resize(std::min<std::size_t>(text.size(), 450));
    if (round % 2 == 1 && !text.empty()) {
      text[random() % text.size()] = static_cast<std::uint8_t>(0x80 + random() % 0x80);
    }
    const TUtf8ScanResult want = judge()(text.data(), text.size());
    for (std::size_t offset = 0; offset < 64; ++offset) {
      std::fill(storage.begin(), storage.end(), kGuardByte);
      std::uint8_t* start = storage.data() + skew + offset;
      std::copy(text.begin(), text.end(), start);
      const TUtf8ScanResult got = scan()(start, text.size());
      if (got != want && reportsLeft-- > 0) {
        ADD_FAILURE() << "at offset " << offset << ": " << Hex(text.data(), text.size())
                      << ": got " << ResultName(got) << ", want " << ResultName(want);
      }
    }
  }
}

std::string KernelName(const ::testing::TestParamInfo<TUtf8Kernel>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Each, Utf8Kernel, ::testing::ValuesIn(Utf8Kernels()), KernelName);

// The decoder that judges the reference gives the known answers itself.
TEST(Utf8Kernels, DecoderGivesTheKnownAnswers) {
  for (const Utf8Case& row : kUtf8Cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ScanByDecoding(reinterpret_cast<const std::uint8_t*>(row.bytes.data()),
                             row.bytes.size()),
              row.scan);
  }
}

// Where the reference stops is where the decoder stops: for every sequence
// of up to three bytes (and of four boundary bytes) after ASCII, and for
// random text corrupted at every offset.
TEST(FirstInvalidUtf8, StopsWhereTheDecoderStops) {
  int reportsLeft = 10;
  const auto compare = [&](const std::uint8_t* data, std::size_t size) {
    const std::size_t want = StopByDecoding(data, size);
    const std::size_t got = FirstInvalidUtf8(data, size);
    if (got != want && reportsLeft-- > 0) {
      ADD_FAILURE() << Hex(data, size) << ": stops at " << got << ", want " << want;
    }
  };
  for (std::size_t length = 1; length <= 4; ++length) {
    const std::vector<std::uint8_t>& alphabet = length < 4 ? AllBytes() : kBoundaryBytes;
    ForEachSequence(alphabet, length, [&](const std::uint8_t* sequence) {
      std::uint8_t buffer[8] = {'a', 'b'};
      std::copy(sequence, sequence + length, buffer + 2);
      compare(buffer, length + 2);
    });
  }
  std::mt19937 random(4242);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::uint8_t> text =
        RandomUtf8(random, std::uniform_int_distribution<std::size_t>(1, 300)(random));
    for (std::size_t at = 0; at < text.size(); ++at) {
      const std::uint8_t original = text[at];
      text[at] = static_cast<std::uint8_t>(0x80 + random() % 0x80);
      compare(text.data(), text.size());
      compare(text.data(), at + 1);  // cut right after the change
      text[at] = original;
    }
  }
}

TEST(Utf8Kernels, ReferenceFirstAndAlwaysUsable) {
  ASSERT_FALSE(Utf8Kernels().empty());
  EXPECT_EQ(Utf8Kernels().front().scan, &DetectUtf8Scalar);
  for (const TUtf8Kernel& kernel : Utf8Kernels()) {
    if (!kernel.usable) std::printf("[   NOTE   ] the %s scan is not tested: the processor lacks it\n", kernel.name);
  }
}

}  // namespace
