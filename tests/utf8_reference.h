// A second judge of well-formed UTF-8, for the tests only: it decodes each
// character to its code point and checks the value, where DetectUtf8Scalar
// checks each byte against a table of ranges. Two readings of one rule
// written apart, so that a fault in the table cannot hide behind itself.
//
// The rule is the one of utf8_scan.h: a lead byte announces a length by its
// high bits (110xxxxx two bytes, 1110xxxx three, 11110xxx four), every
// following byte is 10xxxxxx, and the value must need that length (no
// overlong form) and lie at or below U+10FFFF. A continuation byte where a
// character should begin, and F8 to FF, which announce no length here, are
// not UTF-8; F5 to F7 announce four bytes but exceed U+10FFFF. Encoded
// surrogates (U+D800 to U+DFFF, ED A0 80 to ED BF BF) pass, as the tool
// counts them as UTF-8. A character cut off by the end of the buffer is not
// UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

#include "detect/utf8_scan.h"

// Decodes until the first character that is not well-formed; `stop` is
// where it begins, or `size`.
inline TUtf8ScanResult DecodeUntilBroken(const std::uint8_t* data, std::size_t size,
                                         std::size_t& stop) {
  bool multiByte = false;
  std::size_t at = 0;
  stop = size;
  while (at < size) {
    const std::uint8_t lead = data[at];
    std::size_t length;
    char32_t value;
    char32_t smallest;  // the first code point that needs this length
    if (lead < 0x80) {
      ++at;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
      stop = at;
      return usOther;  // 10xxxxxx or 11111xxx
    }
    stop = at;
    if (size - at < length) return usOther;
    for (std::size_t k = 1; k < length; ++k) {
      const std::uint8_t next = data[at + k];
      if ((next & 0xC0) != 0x80) return usOther;
      value = value << 6 | (next & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF) return usOther;
    multiByte = true;
    at += length;
    stop = size;
  }
  return multiByte ? usUtf8 : usAsciiOnly;
}

inline TUtf8ScanResult ScanByDecoding(const std::uint8_t* data, std::size_t size) {
  std::size_t stop = 0;
  return DecodeUntilBroken(data, size, stop);
}

// Where the decoder stops: the start of the first character that is not
// well-formed, or `size`.
inline std::size_t StopByDecoding(const std::uint8_t* data, std::size_t size) {
  std::size_t stop = 0;
  DecodeUntilBroken(data, size, stop);
  return stop;
}
