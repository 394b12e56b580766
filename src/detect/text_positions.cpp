/*
 * Turns byte offsets into lines and columns in one forward pass: the places are sorted once, and
 * each piece fed is cut at the places inside it, so that the running line and column can be
 * recorded exactly there. Pieces must follow each other without a gap from byte 0, since offset,
 * line and column carry over from one to the next.
 */
#include "detect/text_positions.h"

#include <algorithm>

TPositionCounter::TPositionCounter(std::vector<std::uint64_t> offsets, std::uint64_t markLength,
                                   std::uint64_t eightBitFrom)
    : places_(std::move(offsets)), markLength_(markLength), eightBitFrom_(eightBitFrom) {
  std::sort(places_.begin(), places_.end());
  // Two facts may name the same offset; one entry serves both, as At searches by value.
  places_.erase(std::unique(places_.begin(), places_.end()), places_.end());
  found_.reserve(places_.size());
}

void TPositionCounter::Feed(const std::uint8_t* data, std::size_t size) {
  const std::uint64_t pieceEnd = offset_ + size;
  // A place equal to pieceEnd waits for the next piece, so the byte at the last place must itself
  // be fed before that place is recorded.
  while (found_.size() < places_.size() && places_[found_.size()] < pieceEnd) {
    const std::uint64_t place = places_[found_.size()];
    const auto before = static_cast<std::size_t>(place - offset_);
    Advance(data, before);
    data += before;
    size -= before;
    found_.push_back({place, line_, column_ + 1});
  }
  Advance(data, size);
}

TTextPosition TPositionCounter::At(std::uint64_t offset) const {
  const auto it = std::lower_bound(places_.begin(), places_.end(), offset);
  const auto index = static_cast<std::size_t>(it - places_.begin());
  // Line and column 0, which no counted position has, mark a place not passed yet. The offset must
  // be one given to the constructor: for another, the search lands on the next greater place.
  return index < found_.size() ? found_[index] : TTextPosition{offset, 0, 0};
}

void TPositionCounter::Advance(const std::uint8_t* data, std::size_t size) {
  // Vectorised by the compiler: lines may be long and many.
  const auto lineFeeds = static_cast<std::uint64_t>(std::count(data, data + size, '\n'));
  if (lineFeeds == 0) {
    column_ += Characters(data, size, offset_);
  } else {
    line_ += lineFeeds;
    // Stops because the piece holds at least one LF. For "ab\ncd" lineStart ends at 3 and column_
    // becomes 2, whatever it was before.
    std::size_t lineStart = size;
    while (data[lineStart - 1] != '\n') --lineStart;
    column_ = Characters(data + lineStart, size - lineStart, offset_ + lineStart);
  }
  offset_ += size;
}

std::uint64_t TPositionCounter::Characters(const std::uint8_t* data, std::size_t size,
                                           std::uint64_t at) const {
  // A mark at the start is no character; UTF-8 counts the bytes that begin
  // a sequence; from the first byte that is not UTF-8 on, every byte counts.
  std::size_t skip = 0;
  if (at < markLength_) skip = static_cast<std::size_t>(std::min<std::uint64_t>(markLength_ - at, size));
  std::size_t utf8End = size;
  if (eightBitFrom_ < at + size) {
    // With at 100, size 10 and eightBitFrom_ 104, the first 4 bytes count by their lead bytes and
    // the other 6 count one each.
    utf8End = eightBitFrom_ > at ? static_cast<std::size_t>(eightBitFrom_ - at) : 0;
  }
  utf8End = std::max(utf8End, skip);
  // Counting leads rather than whole sequences lets a piece end inside a character: it counts
  // where its first byte lies.
  const auto leads = std::count_if(data + skip, data + utf8End,
                                   [](std::uint8_t b) { return (b & 0xC0) != 0x80; });
  return static_cast<std::uint64_t>(leads) + (size - utf8End);
}
