#include "detect/code_page_sample.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "detect/code_page_text.h"

namespace {

// The ASCII letters and words of the first 64 KiB tell the language well
// enough; counting them further would only cost time.
constexpr std::size_t kAsciiSample = 64 * 1024;
// The pairs of letters tell it sooner, and cost more to count.
constexpr std::size_t kPairSample = 8 * 1024;
constexpr std::size_t kMostCounted = std::size_t{1} << 30;

constexpr std::array<std::uint8_t, 256> MakeSides() {
  std::array<std::uint8_t, 256> sides{};
  for (int b = 0; b < 256; ++b) {
    sides[b] = b >= 0x80              ? kSideHigh
               : b >= 'a' && b <= 'z' ? kSideLower
               : b >= 'A' && b <= 'Z' ? kSideUpper
               : b >= '0' && b <= '9' ? kSideDigit
                                      : kSideOther;
  }
  return sides;
}
constexpr std::array<std::uint8_t, 256> kSideOf = MakeSides();

// The eight bytes in the order they stand, first in the lowest.
std::uint64_t LittleEndian(std::uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return __builtin_bswap64(word);
#else
  return word;
#endif
}

bool IsAsciiLetter(std::uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// The common short words of every language: a word of up to twelve letters
// packed into an integer, five bits a letter, with the set of languages that
// use it. Every word of the first 64 KiB of a sample is looked up, so they
// stand in an open-addressed hash table; no word packs to zero.
struct TWord {
  std::uint64_t word;
  std::uint32_t languages;
};
constexpr std::size_t kMaxWordLength = 12;

class TWordTable {
 public:
  TWordTable() {
    std::size_t count = 0;
    const TTextLanguage* languages = TextLanguages(&count);
    std::vector<TWord> words;
    for (std::size_t l = 0; l < count && l < 32; ++l) {
      std::uint64_t word = 0;
      for (const char* c = languages[l].words;; ++c) {
        if (*c >= 'a' && *c <= 'z') {
          word = word << 5 | static_cast<std::uint8_t>(*c & 0x1F);
          continue;
        }
        if (word != 0) words.push_back({word, std::uint32_t{1} << l});
        word = 0;
        if (*c == '\0') break;
      }
    }
    std::size_t size = 64;
    while (size < 2 * words.size()) size *= 2;
    slots_.resize(size);
    mask_ = slots_.size() - 1;
    for (const TWord& w : words) {
      TWord& slot = Slot(w.word);
      slot.word = w.word;
      slot.languages |= w.languages;
    }
  }

  // The languages that use `word`, none where it is no common word.
  std::uint32_t LanguagesOf(std::uint64_t word) const {
    for (std::size_t i = Hash(word);; i = (i + 1) & mask_) {
      if (slots_[i].word == word) return slots_[i].languages;
      if (slots_[i].word == 0) return 0;
    }
  }

 private:
  std::size_t Hash(std::uint64_t word) const {
    return static_cast<std::size_t>((word * 0x9E3779B97F4A7C15u) >> 32) & mask_;
  }
  TWord& Slot(std::uint64_t word) {
    std::size_t i = Hash(word);
    while (slots_[i].word != 0 && slots_[i].word != word) i = (i + 1) & mask_;
    return slots_[i];
  }

  std::vector<TWord> slots_;
  std::size_t mask_ = 0;
};

const TWordTable& Words() {
  static const TWordTable words;
  return words;
}

// Whether the letters from `start` on are those of a printf directive
// ("%s", "%llu"), which text in any language holds.
bool IsDirective(const std::uint8_t* data, std::size_t start) {
  return start > 0 && data[start - 1] == '%';
}

// Each byte's place in the alphabet, 1 to 26 for a and A to z and Z, 0 for
// any other byte.
constexpr std::array<std::uint8_t, 256> MakeLetterCodes() {
  std::array<std::uint8_t, 256> codes{};
  for (int c = 'a'; c <= 'z'; ++c) {
    codes[c] = static_cast<std::uint8_t>(c - 'a' + 1);
    codes[c - 'a' + 'A'] = static_cast<std::uint8_t>(c - 'a' + 1);
  }
  return codes;
}
constexpr std::array<std::uint8_t, 256> kLetterCode = MakeLetterCodes();

// `pair` as AsciiPairIndex has it.
void CountPair(TSampleCounts& counts, std::uint32_t pair) { ++counts.asciiPairs[pair]; }

// Counts the ASCII letters and the common words among them, and where
// kPairs says so the pairs of letters, of the words that start from `k` on
// and before `stop`: a run of two to twelve letters between bytes that are
// neither letters nor above 0x7F (a run beside such a byte is a piece of a
// word). Returns where the next word starts (or `end`).
template <bool kPairs>
std::size_t CountWords(const std::uint8_t* data, std::size_t k, std::size_t stop,
                       std::size_t end, TSampleCounts& counts) {
  const TWordTable& words = Words();
  for (;;) {
    while (k < end && kLetterCode[data[k]] == 0) ++k;
    if (k >= stop) return k;
    const std::size_t start = k;
    if (IsDirective(data, start)) {
      while (k < end && kLetterCode[data[k]] != 0) ++k;
      continue;
    }
    // Five bits a letter; words longer than twelve letters shift theirs out,
    // and are not looked up. The last two letters packed are the pair that
    // ends with the last (and the first letter alone is the pair that a
    // word starts with, kNoLetterBeside being zero).
    std::uint64_t word = kLetterCode[data[k]];
    if (kPairs && (start == 0 || data[start - 1] < 0x80)) {
      CountPair(counts, static_cast<std::uint32_t>(word));
    }
    for (std::uint8_t code; ++k < end && (code = kLetterCode[data[k]]) != 0;) {
      word = word << 5 | code;
      if (kPairs) CountPair(counts, static_cast<std::uint32_t>(word) & (kAsciiPairs - 1));
    }
    // The end of the counted bytes counts as a space.
    const std::uint8_t after = k < end ? data[k] : ' ';
    if (kPairs && after < 0x80) {
      CountPair(counts, static_cast<std::uint32_t>(word << 5) & (kAsciiPairs - 1));
    }
    const std::size_t length = k - start;
    counts.asciiLetters += static_cast<std::uint32_t>(length);
    if (length >= 2 && length <= kMaxWordLength && after < 0x80 &&
        (start == 0 || data[start - 1] < 0x80)) {
      for (std::uint32_t in = words.LanguagesOf(word); in != 0; in &= in - 1) {
        ++counts.wordHits[__builtin_ctz(in)];
      }
    }
  }
}

// Counts the ASCII letters of the first kAsciiSample bytes, the pairs of
// them in the first kPairSample bytes, and the common words.
void CountAscii(const std::uint8_t* data, std::size_t size, TSampleCounts& counts) {
  const std::size_t end = std::min(size, kAsciiSample);
  const std::size_t k = CountWords<true>(data, 0, std::min(end, kPairSample), end, counts);
  CountWords<false>(data, k, end, end, counts);
}

// The class of the byte before data[i], which is above 0x7F. A printf
// directive right before it is no word ("%lluс", "с" for seconds).
std::uint8_t LeftSide(const std::uint8_t* data, std::size_t i) {
  if (i == 0) return kSideOther;
  const std::uint8_t left = kSideOf[data[i - 1]];
  if (left != kSideLower && left != kSideUpper) return left;
  std::size_t start = i - 1;
  while (start > 0 && i - start < 4 && IsAsciiLetter(data[start - 1])) --start;
  if (IsDirective(data, start)) return kSideOther;
  if (left == kSideUpper && i > 1 && kSideOf[data[i - 2]] == kSideUpper) return kSideCaps;
  return left;
}

}  // namespace

void ClearSample(TSampleCounts& counts) {
  for (int half = 0; half < 2; ++half) {
    for (std::uint64_t held = counts.held[half]; held != 0; held &= held - 1) {
      const int b = 64 * half + __builtin_ctzll(held);
      std::memset(counts.around[b], 0, sizeof counts.around[b]);
      std::memset(counts.pairs[b], 0, sizeof counts.pairs[b]);
      std::memset(counts.before[b], 0, sizeof counts.before[b]);
      std::memset(counts.after[b], 0, sizeof counts.after[b]);
      counts.besideHeld[b] = 0;
      counts.repeats[b] = counts.total[b] = 0;
    }
    counts.held[half] = 0;
  }
  if (counts.asciiLetters != 0) std::memset(counts.asciiPairs, 0, sizeof counts.asciiPairs);
  counts.asciiLetters = 0;
  std::memset(counts.wordHits, 0, sizeof counts.wordHits);
}

namespace {

// Counts the ASCII letters beside the run of bytes above 0x7F from `first`
// to `end`, between neighbours of the classes `left` and `right`: the
// letter before its first byte and the one after its last. A letter that
// LeftSide takes for a printf directive counts as none. A byte with no
// letter on either side is no letter of a longer word, whose neighbours
// would tell its language: such words of one letter ("à", "è") are few in
// a list of words and many in text.
void CountBeside(const std::uint8_t* data, std::size_t first, std::size_t end, std::uint8_t left,
                 std::uint8_t right, TSampleCounts& counts) {
  const bool letterLeft = IsAsciiLetterSide(left), letterRight = IsAsciiLetterSide(right);
  const bool alone = end - first == 1;
  if (letterLeft || (alone && letterRight)) {
    const std::uint8_t b = data[first] - 0x80;
    const std::uint8_t letter = letterLeft ? kLetterCode[data[first - 1]] : kNoLetterBeside;
    ++counts.before[b][letter];
    counts.besideHeld[b] |= std::uint64_t{1} << letter;
  }
  if (letterRight || (alone && letterLeft)) {
    const std::uint8_t b = data[end - 1] - 0x80;
    const std::uint8_t letter = letterRight ? kLetterCode[data[end]] : kNoLetterBeside;
    ++counts.after[b][letter];
    counts.besideHeld[b] |= std::uint64_t{1} << (32 + letter);
  }
}

// Counts the runs of bytes above 0x7F that start from `i` on and before
// `stop`, and where kBeside says so the ASCII letters beside them; returns
// where the next run starts (or `size`). Runs of ASCII are passed over
// eight bytes at a time, as most bytes of text in a Latin script are ASCII;
// then each run of bytes above 0x7F is counted, inside which every byte has
// one such byte before it.
template <bool kBeside>
std::size_t CountRuns(const std::uint8_t* data, std::size_t size, std::size_t i, std::size_t stop,
                      TSampleCounts& counts, bool& any) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  for (;;) {
    while (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      if (word & kHighBits) break;
      i += 8;
    }
    if (i + 8 <= size) {
      // The first of the eight bytes above 0x7F (the lowest byte of the
      // little-endian word comes first).
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      i += static_cast<std::size_t>(__builtin_ctzll(LittleEndian(word) & kHighBits)) / 8;
    }
    while (i < size && data[i] < 0x80) ++i;
    if (i >= stop) return i;
    any = true;
    const std::size_t first = i;
    const std::uint8_t firstLeft = LeftSide(data, i);
    std::uint8_t left = firstLeft, right;
    for (;;) {
      const std::uint8_t b = data[i] - 0x80;
      right = i + 1 < size ? kSideOf[data[i + 1]] : kSideOther;
      ++counts.around[b][left][right];
      ++counts.total[b];
      if (left == kSideHigh) {
        const std::uint8_t a = data[i - 1] - 0x80;
        ++counts.pairs[a][b];
        if (a == b && i >= 2 && data[i - 2] == data[i]) ++counts.repeats[b];
      }
      ++i;
      if (right != kSideHigh) break;
      left = kSideHigh;
    }
    if (kBeside) CountBeside(data, first, i, firstLeft, right, counts);
  }
}

}  // namespace

bool CountSample(const std::uint8_t* data, std::size_t size, TSampleCounts& counts) {
  size = std::min(size, kMostCounted);
  CountAscii(data, size, counts);
  // The letters beside the bytes above 0x7F of the first kAsciiSample bytes
  // tell their languages well enough.
  bool any = false;
  const std::size_t i = CountRuns<true>(data, size, 0, std::min(size, kAsciiSample), counts, any);
  CountRuns<false>(data, size, i, size, counts, any);
  // Marked once the counting is done rather than at each occurrence: text
  // in Cyrillic script is mostly such bytes, and a mark each time would
  // chain every one of them to the one before through memory.
  for (int b = 0; b < 128; ++b) {
    counts.held[b >> 6] |= std::uint64_t{counts.total[b] != 0} << (b & 63);
  }
  return any;
}
