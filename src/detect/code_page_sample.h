// The counts that the guess of the code page of 8-bit text (code_page.h)
// works on, made in one pass over the sample: each byte above 0x7F by the
// classes of its neighbours, the pairs of such bytes side by side, and from
// the first 64 KiB the ASCII letters and the common words of each language
// (code_page_text.h). Everything after works on these counts, whose size
// does not grow with the sample.
#pragma once

#include <cstddef>
#include <cstdint>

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
  // Each ASCII letter, a..z, upper and lower case together, outside printf
  // directives.
  std::uint32_t ascii[26];
  // For each language (by its index in TextLanguages), how many of its
  // common words stand as words of their own.
  std::uint32_t wordHits[32];
};

// Counts `size` bytes from `data` into `counts`, which start at zero; false
// when no byte is above 0x7F. Bytes beyond the first GiB are not counted,
// as the counts are 32 bits wide.
bool CountSample(const std::uint8_t* data, std::size_t size, TSampleCounts& counts);
