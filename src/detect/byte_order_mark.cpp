/*
 * Compares the start of a buffer with a short table of marks and returns the first match.
 */
#include "detect/byte_order_mark.h"

#include <cstring>

namespace {

struct MarkRow {
  const char* bytes;
  std::size_t length;
  ByteOrderMark mark;
};

// Tested top to bottom; the first that matches wins.
constexpr MarkRow kMarks[] = {
    {"\xEF\xBB\xBF", 3, ByteOrderMark::kUtf8},
    {"\xFF\xFE", 2, ByteOrderMark::kUtf16LittleEndian},
    {"\xFE\xFF", 2, ByteOrderMark::kUtf16BigEndian},
};

}  // namespace

ByteOrderMark FindByteOrderMark(const std::uint8_t* data, std::size_t size) {
  for (const MarkRow& row : kMarks) {
    // The length is tested first, so memcmp never reads past the end of a short or empty buffer.
    if (size >= row.length && std::memcmp(data, row.bytes, row.length) == 0) {
      return row.mark;
    }
  }
  return ByteOrderMark::kNone;
}
