// The facts of a whole content as plain code finds them, for the tests and
// the fuzzer only: the judge of the streamed and the ranged classification
// with facts. It decodes character after character and names what each one
// is, where the real scan tests bytes in vectors and looks only at the
// candidates; it shares nothing with it but the code page guess and the
// decision of the kind, which other tests judge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "detect/charset_kind.h"
#include "detect/code_page.h"
#include "detect/file_facts.h"

namespace facts_reference {

// One character of UTF-8 at `at`: its value and length, or length 0 where
// the bytes there are not a well-formed sequence (surrogates pass).
struct Decoded {
  char32_t value;
  std::size_t length;
};

inline Decoded DecodeAt(const std::uint8_t* d, std::size_t n, std::size_t at) {
  const unsigned lead = d[at];
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t value, smallest;
  if ((lead & 0xE0) == 0xC0) length = 2, value = lead & 0x1F, smallest = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, value = lead & 0x0F, smallest = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, value = lead & 0x07, smallest = 0x10000;
  else return {0, 0};
  if (n - at < length) return {0, 0};
  for (std::size_t k = 1; k < length; ++k) {
    if ((d[at + k] & 0xC0) != 0x80) return {0, 0};
    value = value << 6 | (d[at + k] & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF) return {0, 0};
  return {value, length};
}

// What windows-1252 makes of 0x80 to 0x9F, where it has a character.
inline bool IsWindows1252High(char32_t c) {
  static const char32_t kHigh[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                   0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                   0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
  for (char32_t h : kHigh) {
    if (h == c) return true;
  }
  return false;
}

// Decodes UTF-16 or UTF-32 of one byte order; the first fault, or none.
// `asText`: U+0000 and the C0 controls but tab to carriage return are
// faults too.
inline std::optional<std::uint64_t> WideFault(const std::uint8_t* d, std::size_t n,
                                              std::size_t unit, bool little, bool asText) {
  std::optional<std::uint64_t> high;
  std::size_t at = 0;
  for (; at + unit <= n; at += unit) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < unit; ++k) v = v << 8 | d[at + (little ? unit - 1 - k : k)];
    const bool isHigh = v >= 0xD800 && v <= 0xDBFF, isLow = v >= 0xDC00 && v <= 0xDFFF;
    if (unit == 4 && (v > 0x10FFFF || isHigh || isLow)) return at;
    if (unit == 2) {
      if (high) {
        if (isLow) {
          high.reset();
          continue;
        }
        return high;
      }
      if (isHigh) {
        high = at;
        continue;
      }
      if (isLow) return at;
    }
    if (asText && (v == 0 || (v < 0x20 && (v < 0x09 || v > 0x0D)))) return at;
  }
  if (high) return high;
  if (at < n) return at;
  return std::nullopt;
}

// The kind and the facts of `content` as ClassifyStream gives them.
inline TCharsetKind Facts(const std::string& content, TFileFacts& f) {
  const auto* d = reinterpret_cast<const std::uint8_t*>(content.data());
  const std::size_t n = content.size();
  f = TFileFacts{};
  f.size = n;
  if (n == 0) {
    f.text = TTextDetail::kEmpty;
    return ckText;
  }
  if (n >= 4 && std::memcmp(d, "{\\rt", 4) == 0) return ckRtf;
  std::size_t textStart = 0;
  TCharsetKind kind = ckText;
  if (n >= 3 && std::memcmp(d, "\xEF\xBB\xBF", 3) == 0) {
    f.bom = ByteOrderMark::kUtf8;
    kind = ckUtf8Bom;
    textStart = 3;
  } else if (n >= 2 && (d[0] == 0xFF && d[1] == 0xFE)) {
    f.bom = ByteOrderMark::kUtf16LittleEndian;
    if (n >= 4 && d[2] == 0 && d[3] == 0 && !WideFault(d, n, 4, true, false)) {
      f.form = TUnicodeForm::kUtf32Le;
    } else {
      f.form = TUnicodeForm::kUtf16Le;
      f.firstInvalid = WideFault(d, n, 2, true, false);
    }
    return ckUnicode;
  } else if (n >= 2 && (d[0] == 0xFE && d[1] == 0xFF)) {
    f.bom = ByteOrderMark::kUtf16BigEndian;
    f.form = TUnicodeForm::kUtf16Be;
    f.firstInvalid = WideFault(d, n, 2, false, false);
    return ckUnicode;
  }

  // The text, character by character, with the line and column of each.
  std::optional<std::uint64_t> firstInvalid;
  bool multiByte = false;
  std::optional<std::uint64_t> firstNonAscii;
  std::optional<TTextPosition> nul, surrogate, nonAscii;
  std::array<std::optional<TTextPosition>, kSuspectCount> suspects{};
  std::uint64_t line = 1, column = 1;
  const auto note = [](std::optional<TTextPosition>& kept, TTextPosition at) {
    if (!kept) kept = at;
  };
  for (std::size_t at = textStart; at < n;) {
    const TTextPosition here = {at, line, column};
    std::size_t length = 1;
    if (!firstInvalid) {
      const Decoded c = DecodeAt(d, n, at);
      if (c.length == 0) {
        firstInvalid = at;
        continue;  // the same byte again, now as a byte of 8-bit text
      }
      length = c.length;
      if (c.value >= 0x80) {
        multiByte = true;
        if (!firstNonAscii) firstNonAscii = at;
        note(nonAscii, here);
      }
      if (c.value == 0xFFFD) note(suspects[static_cast<int>(TSuspect::kReplacement)], here);
      if (c.value >= 0x80 && c.value <= 0x9F) note(suspects[static_cast<int>(TSuspect::kC1Control)], here);
      if ((c.value >= 0x202A && c.value <= 0x202E) || (c.value >= 0x2066 && c.value <= 0x2069)) {
        note(suspects[static_cast<int>(TSuspect::kBidiControl)], here);
      }
      if (c.value >= 0xD800 && c.value <= 0xDFFF) note(surrogate, here);
      if (c.value == 0xC2 || c.value == 0xC3 || c.value == 0xE2) {
        const std::size_t next = at + length;
        const Decoded following = next < n ? DecodeAt(d, n, next) : Decoded{0, 0};
        if (following.length > 0 && ((following.value >= 0x80 && following.value <= 0xBF) ||
                                     IsWindows1252High(following.value))) {
          note(suspects[static_cast<int>(TSuspect::kDoubleEncoded)], here);
        }
      }
    } else if (!firstNonAscii && d[at] >= 0x80) {
      firstNonAscii = at;
    }
    if (d[at] == 0) note(nul, here);
    if (d[at] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    at += length;
  }
  TTextPlaces places;
  places.firstNul = nul;
  if (kind == ckUtf8Bom) {
    f.firstInvalid = firstInvalid;
  } else if (firstInvalid) {
    f.text = TTextDetail::kEightBit;
    f.firstInvalid = firstInvalid;
    f.firstNonAscii = firstNonAscii;
  } else if (multiByte) {
    kind = ckUtf8;
    f.firstNonAscii = firstNonAscii;
  } else {
    f.text = TTextDetail::kAscii;
  }
  if (f.firstInvalid) {
    f.invalidByte = d[*f.firstInvalid];
    // Its line and column, as the walk above met it.
    std::uint64_t l = 1, c = 1;
    for (std::size_t at = textStart; at < *f.firstInvalid;) {
      const std::size_t length = DecodeAt(d, n, at).length;
      if (d[at] == '\n') ++l, c = 1;
      else ++c;
      at += length;
    }
    f.line = l;
    f.column = c;
  }
  if (kind == ckText) {
    if (nul) {
      // For UTF-16 and UTF-32, the byte order that puts more NUL bytes
      // into the most significant byte of its units, if it decodes as
      // text; exactly one of the two, or none.
      int fitting = 0;
      for (std::size_t unit : {2, 4}) {
        std::uint64_t highLe = 0, highBe = 0;
        for (std::size_t at = 0; at < n; ++at) {
          if (d[at] != 0) continue;
          if (at % unit == unit - 1) ++highLe;
          if (at % unit == 0) ++highBe;
        }
        if (highLe == highBe) continue;
        const bool little = highLe > highBe;
        // One NUL byte alone ("abc\0def\n") makes no text of two-byte units.
        if (unit == 2 && (little ? highLe : highBe) < 2) continue;
        if (WideFault(d, n, unit, little, true)) continue;
        ++fitting;
        f.form = unit == 2 ? (little ? TUnicodeForm::kUtf16Le : TUnicodeForm::kUtf16Be)
                           : (little ? TUnicodeForm::kUtf32Le : TUnicodeForm::kUtf32Be);
      }
      if (fitting != 1) f.form = TUnicodeForm::kNone;
    } else if (firstInvalid && *firstNonAscii == *firstInvalid) {
      // A text that begins in UTF-8 and breaks later names no page.
      const std::uint64_t reach = 1 << 20;
      const std::uint64_t from = *firstInvalid > reach ? *firstInvalid - reach : 0;
      const std::uint64_t to = std::min<std::uint64_t>(n, *firstInvalid + reach);
      f.codePage = GuessCodePage(d + from, static_cast<std::size_t>(to - from));
    }
  } else {
    places.firstSurrogate = surrogate;
    places.suspects = suspects;
    // Where UTF-8 begins, for a check that allows none.
    if (kind == ckUtf8) places.firstNonAscii = nonAscii;
  }
  if (!places.Empty()) f.places = std::make_shared<const TTextPlaces>(places);
  return kind;
}

}  // namespace facts_reference
