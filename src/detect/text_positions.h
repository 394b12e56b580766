// Lines and columns of places in a file's text (TTextPosition), counted once
// the places are known, in one pass from the start of the file up to the
// last of them. Internal to detect/; pure logic over bytes fed in order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "detect/file_facts.h"

class TPositionCounter {
 public:
  // At most as many places as a file has facts with a place.
  static constexpr std::size_t kMaxPlaces = 2 + kSuspectCount + 1;

  // `markLength`: the bytes of a mark at the start of the file, which are no
  // character. `eightBitFrom`: the offset from which on every byte is a
  // character of its own.
  TPositionCounter(std::uint64_t markLength, std::uint64_t eightBitFrom)
      : markLength_(markLength), eightBitFrom_(eightBitFrom) {}

  // A place to count, before the content is fed; at most kMaxPlaces.
  void Add(std::uint64_t offset);
  bool empty() const { return count_ == 0; }
  // How far the content must be fed: through the last place.
  std::uint64_t end() const;
  // The next `size` bytes of the content, from its first byte on.
  void Feed(const std::uint8_t* data, std::size_t size);
  // The position of one of the places, once the content is fed to end().
  TTextPosition At(std::uint64_t offset) const;

 private:
  // Counts the bytes [data, data + size), which begin at offset_.
  void Advance(const std::uint8_t* data, std::size_t size);
  std::uint64_t Characters(const std::uint8_t* data, std::size_t size, std::uint64_t at) const;

  std::array<std::uint64_t, kMaxPlaces> places_{};  // sorted, without repeats
  std::array<TTextPosition, kMaxPlaces> found_{};   // for the places passed so far
  std::size_t count_ = 0;
  std::size_t passed_ = 0;
  std::uint64_t markLength_;
  std::uint64_t eightBitFrom_;
  std::uint64_t offset_ = 0;  // of the next byte fed
  std::uint64_t line_ = 1;
  std::uint64_t column_ = 0;  // characters before offset_ on its line
};
