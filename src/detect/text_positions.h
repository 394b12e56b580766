// Lines and columns of places in a file's text (TTextPosition), counted once
// the places are known, in one pass from the start of the file up to the
// last of them. Internal to detect/; pure logic over bytes fed in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "detect/file_facts.h"

class TPositionCounter {
 public:
  // `offsets`: the places, in any order. `markLength`: the bytes of a mark
  // at the start of the file, which are no character. `eightBitFrom`: the
  // offset from which on every byte is a character of its own.
  TPositionCounter(std::vector<std::uint64_t> offsets, std::uint64_t markLength,
                   std::uint64_t eightBitFrom);

  // How far the content must be fed: to the last place.
  std::uint64_t end() const { return places_.empty() ? 0 : places_.back(); }
  // The next `size` bytes of the content, from its first byte on.
  void Feed(const std::uint8_t* data, std::size_t size);
  // The position of one of the places, once the content is fed to end().
  TTextPosition At(std::uint64_t offset) const;

 private:
  // Counts the bytes [data, data + size), which begin at offset_.
  void Advance(const std::uint8_t* data, std::size_t size);
  std::uint64_t Characters(const std::uint8_t* data, std::size_t size, std::uint64_t at) const;

  std::vector<std::uint64_t> places_;  // sorted, without repeats
  std::vector<TTextPosition> found_;   // for the places passed so far
  std::uint64_t markLength_;
  std::uint64_t eightBitFrom_;
  std::uint64_t offset_ = 0;  // of the next byte fed
  std::uint64_t line_ = 1;
  std::uint64_t column_ = 0;  // characters before offset_ on its line
};
