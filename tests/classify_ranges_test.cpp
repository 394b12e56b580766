// The ranged classification of large files against the streamed one:
// the same kind and the same facts wherever the ranges and chunks fall,
// with tasks run in order, in reverse, and on threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "detect/classify.h"
#include "detect/classify_ranges.h"
#include "detect/classify_stream.h"
#include "memory_source.h"
#include "test_util.h"

namespace {

// Runs the tasks on threads, which take the next task in turn.
class OnThreads final : public RangeRunner {
 public:
  explicit OnThreads(std::size_t chunk) : chunk_(chunk) {}
  void ForEach(std::size_t count,
               const std::function<void(std::size_t, std::uint8_t*)>& task) override {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
      threads.emplace_back([&] {
        std::vector<std::uint8_t> buffer(chunk_ + 3);
        for (std::size_t i; (i = next++) < count;) task(i, buffer.data());
      });
    }
    for (std::thread& thread : threads) thread.join();
  }

 private:
  std::size_t chunk_;
};

struct Outcome {
  TCharsetKind kind;
  TFileFacts facts;
};

std::string Text(const Outcome& o) {
  const auto n = [](const std::optional<std::uint64_t>& v) { return v ? std::to_string(*v) : "-"; };
  return std::string(U8(KindNames[o.kind])) + " text=" + std::to_string(static_cast<int>(o.facts.text)) +
         " nonascii=" + n(o.facts.firstNonAscii) + " invalid=" + n(o.facts.firstInvalid) +
         " line=" + n(o.facts.line) + " size=" + n(o.facts.size);
}

Outcome Streamed(const std::string& content, std::size_t chunk, std::size_t available) {
  TMemorySource source(content, available);
  std::vector<std::uint8_t> buffer(chunk + 3);
  Outcome o;
  o.kind = ClassifyStream(content.size(), source, buffer.data(), chunk, &o.facts, &source);
  return o;
}

Outcome Ranged(const std::string& content, RangeRunner& runner, std::size_t chunk,
               std::uint64_t rangeSize, std::size_t available, bool facts = true) {
  TMemorySource source(content, available);
  std::vector<std::uint8_t> buffer(chunk + 3);
  Outcome o;
  o.kind = ClassifyRanges(content.size(), source, runner, buffer.data(), chunk, rangeSize,
                          facts ? &o.facts : nullptr);
  return o;
}

// Random text of pieces; some contents get a byte broken or the text cut.
std::vector<std::string> Contents() {
  std::uint32_t seed = 29;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const std::string pieces[] = {"a", "\n", BYTES("\xC3\xA4"), BYTES("\xE2\x82\xAC"),
                                BYTES("\xF0\x9F\x98\x80"), "xyz"};
  std::vector<std::string> contents;
  for (int i = 0; i < 200; ++i) {
    std::string content = "x";
    for (unsigned n = next() % 50; n > 0; --n) content += pieces[next() % 6];
    if (i % 3 == 2) content[next() % content.size()] = static_cast<char>(0x80 | next());
    if (i % 5 == 4) content += "\xE2";
    contents.push_back(content);
  }
  return contents;
}

}  // namespace

TEST(ClassifyRanges, AgreesWithTheStreamWhereverRangesAndChunksFall) {
  for (const std::string& content : Contents()) {
    const Outcome want = Streamed(content, 1 << 16, content.size());
    for (std::size_t rangeSize = 1; rangeSize <= 13; rangeSize += 3) {
      for (std::size_t chunk : {4, 5, 7, 64}) {
        for (bool reversed : {false, true}) {
          SCOPED_TRACE(::testing::Message() << "range " << rangeSize << ", chunk " << chunk
                                            << (reversed ? ", reversed" : "") << ", content "
                                            << U8(DecodeLosslessUtf8(content)));
          TRangesInOrder runner(chunk, reversed);
          ASSERT_EQ(Text(Ranged(content, runner, chunk, rangeSize, content.size())), Text(want));
        }
      }
    }
  }
}

// A sequence across every boundary of a range, and the first broken range
// deciding while a later one is broken too.
TEST(ClassifyRanges, SequencesAcrossBoundariesAndTheFirstBrokenRange) {
  const std::string sequences[] = {BYTES("\xC3\xA4"), BYTES("\xE2\x82\xAC"),
                                   BYTES("\xF0\x9F\x98\x80")};
  for (const std::string& sequence : sequences) {
    for (std::size_t shift = 0; shift < 6; ++shift) {
      std::string content(20 + shift, 'a');
      content += sequence;
      content += std::string(20, 'b');
      TRangesInOrder runner(4, false);
      const Outcome got = Ranged(content, runner, 4, 8, content.size());
      EXPECT_EQ(got.kind, ckUtf8) << shift;
      EXPECT_EQ(got.facts.firstNonAscii, 20 + shift);
    }
  }
  // Ranges of 8: the second holds a broken byte at 11, the third one at 17;
  // with the tasks run last to first, the third breaks first.
  std::string content(32, 'a');
  content[11] = '\xFF';
  content[17] = '\xFE';
  content[5] = '\n';
  TRangesInOrder reversed(4, true);
  const Outcome got = Ranged(content, reversed, 4, 8, content.size());
  EXPECT_EQ(got.kind, ckText);
  EXPECT_EQ(got.facts.firstInvalid, 11u);
  EXPECT_EQ(got.facts.line, 2u);
}

// With facts, a file is decided only once its first NUL byte is found too:
// Text is searched to its end for one.
TEST(ClassifyRanges, AFileThatBecameShorterIsAnErrorUnlessDecidedBefore) {
  const std::string ascii(100, 'a');
  TRangesInOrder runner(4, false);
  for (bool facts : {false, true}) {
    EXPECT_EQ(Ranged(ascii, runner, 4, 8, 90, facts).kind, ckError);
    EXPECT_EQ(Ranged(BYTES("\xEF\xBB\xBF") + ascii, runner, 4, 8, 90, facts).kind,
              facts ? ckError : ckUtf8Bom);
  }
  std::string broken = ascii;
  broken[30] = '\xFF';
  EXPECT_EQ(Ranged(broken, runner, 4, 8, 90, false).kind, ckText);  // decided at 30
  EXPECT_EQ(Ranged(broken, runner, 4, 8, 90, true).kind, ckError);
  // Two NUL bytes in a row: no form of UTF-16 or UTF-32 holds them, so the
  // rest is not needed.
  broken[60] = broken[61] = '\0';
  const Outcome decided = Ranged(broken, runner, 4, 8, 90, true);
  EXPECT_EQ(decided.kind, ckText);
  EXPECT_EQ(decided.facts.Places().firstNul->offset, 60u);
  EXPECT_EQ(Ranged(broken, runner, 4, 8, 20, false).kind, ckError);
}

TEST(ClassifyRanges, OnThreads) {
  std::string content;
  for (int i = 0; i < 5000; ++i) content += i % 7 ? "abc\n" : "\xC3\xA4\xE2\x82\xAC";
  const Outcome want = Streamed(content, 1 << 16, content.size());
  for (int round = 0; round < 20; ++round) {
    OnThreads runner(64);
    ASSERT_EQ(Text(Ranged(content, runner, 64, 1000, content.size())), Text(want));
    std::string broken = content;
    broken[17000 + round] = '\xFF';
    broken[19000] = '\xFE';
    ASSERT_EQ(Text(Ranged(broken, runner, 64, 1000, broken.size())),
              Text(Streamed(broken, 1 << 16, broken.size())));
  }
}
