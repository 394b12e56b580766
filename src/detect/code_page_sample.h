// The counts that the guess of the code page of 8-bit text (code_page.h)
// works on, made in one pass over the sample: each byte above 0x7F by the
// classes of its neighbours, the pairs of such bytes side by side, and from
// the first 64 KiB the ASCII letters beside those bytes, the ASCII letters
// and the common words of each language (code_page_text.h), and from the
// first 8 KiB the pairs of ASCII letters (code_page_context.h). Everything
// after works on these counts, whose size does not grow with the sample.
#pragma once

#include <cstddef>
#include <cstdint>

#include "detect/code_page_context.h"

// The class of a byte beside one above 0x7F.
constexpr std::uint8_t kSideLower = 0;
constexpr std::uint8_t kSideUpper = 1;
constexpr std::uint8_t kSideDigit = 2;
constexpr std::uint8_t kSideOther = 3;  // space, punctuation, controls, either end of the sample
constexpr std::uint8_t kSideHigh = 4;   // a byte above 0x7F
// On the left only: an upper-case letter after another ("CONSERV" before
// "É").
constexpr std::uint8_t kSideCaps = 5;
constexpr int kSides = 6;

// A pair of classes of code_page_context.h, five bits each, as a word's
// letters pack.
constexpr std::uint32_t kAsciiPairs = 1024;
inline std::uint32_t AsciiPairIndex(int first, int second) {
  return static_cast<std::uint32_t>(first) << 5 | static_cast<std::uint32_t>(second);
}

// Whether a side is an ASCII letter.
inline bool IsAsciiLetterSide(int side) {
  return side == kSideLower || side == kSideUpper || side == kSideCaps;
}

struct TSampleCounts {
  // Each byte above 0x7F (less 0x80) by the classes of the bytes before and
  // after it. A printf directive before it ("%llu") counts as kSideOther.
  std::uint32_t around[128][kSides][kSides];
  // Two bytes above 0x7F side by side.
  std::uint32_t pairs[128][128];
  // A byte above 0x7F standing for the third time or more in a row.
  std::uint32_t repeats[128];
  // Each byte above 0x7F.
  std::uint32_t total[128];
  // Which of them the sample holds: bit b % 64 of held[b / 64], so that
  // what follows visits those bytes only.
  std::uint64_t held[2];
  // Each byte above 0x7F by the ASCII letter right before and right after
  // it, the classes of code_page_context.h: kNoLetterBeside where the
  // neighbour is no letter (or a printf directive), none where it is above
  // 0x7F, and neither where no letter stands on either side.
  std::uint32_t before[128][kContextClasses];
  std::uint32_t after[128][kContextClasses];
  // Which of them are not zero: bit c for before[b][c], bit 32 + c for
  // after[b][c].
  std::uint64_t besideHeld[128];
  // The ASCII letters outside printf directives.
  std::uint32_t asciiLetters;
  // Each pair of them in a word, in the classes of code_page_context.h, by
  // AsciiPairIndex: kNoLetterBeside before the first letter of a word and
  // after its last, except beside a byte above 0x7F (the word goes on
  // there). The pairs are those of the words that start in the first 8 KiB,
  // and so of the first 64 KiB at most: 16 bits hold each count.
  std::uint16_t asciiPairs[kAsciiPairs];
  // For each language (by its index in TextLanguages), how many of its
  // common words stand as words of their own.
  std::uint32_t wordHits[32];
};

// Sets `counts` to zero again after a sample, clearing only the rows of
// the bytes it held.
void ClearSample(TSampleCounts& counts);

// Counts `size` bytes from `data` into `counts`, which start at zero; false
// when no byte is above 0x7F. Bytes beyond the first GiB are not counted,
// as the counts are 32 bits wide.
bool CountSample(const std::uint8_t* data, std::size_t size, TSampleCounts& counts);
