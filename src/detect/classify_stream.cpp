#include "detect/classify_stream.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "detect/byte_order_mark.h"
#include "detect/utf8_scan.h"

namespace {

constexpr std::size_t kFirstChunkSize = 16 * 1024;

// What the first bytes decide on their own, given at least min(4, size)
// bytes of a non-empty content.
std::optional<TCharsetKind> DecideByHead(const std::uint8_t* data, std::size_t available) {
  // RTF is pure ASCII by construction, so its signature must be tested before
  // the UTF-8 scan would call it Text; it comes before the marks, and no mark
  // begins with "{".
  if (available >= 4 && data[0] == 0x7B && data[1] == 0x5C && data[2] == 0x72 &&
      data[3] == 0x74) {
    return ckRtf;
  }
  // A mark decides on its own, whatever follows it.
  switch (FindByteOrderMark(data, available)) {
    case ByteOrderMark::kUtf8:
      return ckUtf8Bom;
    case ByteOrderMark::kUtf16LittleEndian:
    case ByteOrderMark::kUtf16BigEndian:
      return ckUnicode;
    case ByteOrderMark::kNone:
      break;
  }
  return std::nullopt;
}

// How many bytes at the end of a chunk begin a sequence that the chunk cuts
// off. They are carried into the next chunk, so that every chunk but the
// last ends on a sequence boundary and the scan of the parts agrees with the
// scan of the whole. Only a byte that can start a sequence is looked for; if
// the bytes around the cut are malformed, the scan finds that either way.
std::size_t CutSequenceLength(const std::uint8_t* data, std::size_t size) {
  const std::size_t lowest = size > 3 ? size - 3 : 0;
  for (std::size_t i = size; i > lowest; --i) {
    const std::uint8_t b = data[i - 1];
    if (b >= 0x80 && b <= 0xBF) continue;  // a following byte: look further back
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    const std::size_t present = size - (i - 1);
    return present < length ? present : 0;
  }
  return 0;
}

}  // namespace

TCharsetKind ClassifyStream(std::uint64_t size, ByteSource& source, std::uint8_t* buffer,
                            std::size_t chunkSize) {
  if (size == 0) return ckText;
  std::uint64_t remaining = size;
  std::size_t carried = 0;
  bool first = true;
  bool multiByte = false;
  while (remaining > 0) {
    // The first read is short: most decisions fall in the first bytes (a
    // mark, RTF, an early byte that is not UTF-8), and a small file is read
    // whole either way.
    const std::size_t limit = first ? std::min(chunkSize, kFirstChunkSize) : chunkSize;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, limit));
    if (!source.ReadFully(buffer + carried, want)) return ckError;  // it became shorter
    remaining -= want;
    const std::size_t filled = carried + want;
    if (first) {
      // The first chunk holds min(chunkSize, size) bytes: enough for the
      // head whenever chunkSize is at least 4.
      first = false;
      if (const auto decided = DecideByHead(buffer, filled)) return *decided;
    }
    const std::size_t cut = remaining > 0 ? CutSequenceLength(buffer, filled) : 0;
    switch (DetectUtf8(buffer, filled - cut)) {
      case usOther:
        return ckText;  // decided: nothing after this byte can change it
      case usUtf8:
        multiByte = true;
        break;
      case usAsciiOnly:
        break;
    }
    std::memmove(buffer, buffer + filled - cut, cut);
    carried = cut;
  }
  return multiByte ? ckUtf8 : ckText;
}

TCharsetKind ClassifyBytes(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return ckText;
  if (const auto decided = DecideByHead(data, size)) return *decided;
  return DetectUtf8(data, size) == usUtf8 ? ckUtf8 : ckText;
}
