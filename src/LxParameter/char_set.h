// TCharSet: a set of the 256 single-byte character codes, the type in which
// callers of the parameter module name their switch characters.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

// Code n is bit n mod 8 of byte n div 8, 32 bytes in all. A UTF-16 code unit
// is a member when its code is below 256 and its bit is set; a code of 256
// or more is never a member.
struct TCharSet {
  std::array<std::uint8_t, 32> bits{};

  TCharSet() = default;
  TCharSet(std::initializer_list<char16_t> members) {
    for (char16_t c : members) Include(c);
  }

  // Characters of 256 and above cannot be members and are left out.
  void Include(char16_t c) {
    if (c < 256) bits[c / 8] = static_cast<std::uint8_t>(bits[c / 8] | (1u << (c % 8)));
  }
  bool Contains(char16_t c) const { return c < 256 && ((bits[c / 8] >> (c % 8)) & 1u) != 0; }
};
