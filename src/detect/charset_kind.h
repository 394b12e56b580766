// The result of classifying one file, and sets of such results.
#pragma once

#include <array>
#include <cstdint>

// In this order; the ordinals (0 to 5) are the bit numbers of TCharsetKinds.
enum TCharsetKind : std::uint8_t {
  ckError,    // the file could not be found or read
  ckText,     // single-byte text (pure ASCII or not UTF-8)
  ckUnicode,  // UTF-16 with a byte-order mark, either byte order
  ckRtf,      // begins with the RTF signature
  ckUtf8,     // well-formed UTF-8 with at least one multi-byte character
  ckUtf8Bom,  // begins with the UTF-8 byte-order mark
};

inline constexpr int kCharsetKindCount = 6;

// Display names, indexed by ordinal.
inline constexpr std::array<const char16_t*, kCharsetKindCount> KindNames = {
    u"Fehler", u"Text", u"Unicode", u"RTF", u"UTF-8", u"UTF-8-BOM"};

// A set of kinds in one byte: bit n stands for the kind with ordinal n.
struct TCharsetKinds {
  std::uint8_t bits = 0;

  static constexpr TCharsetKinds All() { return TCharsetKinds{0x3F}; }
  constexpr bool Empty() const { return bits == 0; }
  constexpr bool Contains(TCharsetKind kind) const {
    return (bits >> kind) & 1u;
  }
  constexpr void Include(TCharsetKind kind) {
    bits = static_cast<std::uint8_t>(bits | (1u << kind));
  }
};
