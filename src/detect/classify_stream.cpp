#include "detect/classify_stream.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "detect/byte_order_mark.h"
#include "detect/stream_parts.h"
#include "detect/utf8_kernels.h"
#include "detect/utf8_scan.h"

namespace stream_parts {

// What the first bytes decide on their own, given at least min(4, size)
// bytes of a non-empty content; the mark that decided goes into `facts`.
std::optional<TCharsetKind> DecideByHead(const std::uint8_t* data, std::size_t available,
                                         TFileFacts* facts) {
  // RTF is pure ASCII by construction, so its signature must be tested before
  // the UTF-8 scan would call it Text; it comes before the marks, and no mark
  // begins with "{".
  if (available >= 4 && data[0] == 0x7B && data[1] == 0x5C && data[2] == 0x72 &&
      data[3] == 0x74) {
    return ckRtf;
  }
  // A mark decides on its own, whatever follows it.
  const ByteOrderMark mark = FindByteOrderMark(data, available);
  if (facts != nullptr) facts->bom = mark;
  switch (mark) {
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

std::uint64_t CountLineFeeds(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint64_t>(std::count(data, data + size, std::uint8_t{'\n'}));
}

std::uint64_t FirstNonAscii(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint64_t>(
      std::find_if(data, data + size, [](std::uint8_t b) { return b >= 0x80; }) - data);
}

}  // namespace stream_parts

namespace {

using namespace stream_parts;

// The facts of content that the UTF-8 scan decided, the stream being at
// `base` with `data` the chunk in hand.
class ScanFacts {
 public:
  ScanFacts(TFileFacts* facts, bool countLines) : facts_(facts), countLines_(countLines) {}

  // A chunk scanned whole without a break.
  void Passed(std::uint64_t base, const std::uint8_t* data, std::size_t size,
              TUtf8ScanResult result) {
    if (facts_ == nullptr) return;
    if (result == usUtf8 && !facts_->firstNonAscii) {
      facts_->firstNonAscii = base + FirstNonAscii(data, size);
    }
    if (countLines_) lineFeeds_ += CountLineFeeds(data, size);
  }

  // The chunk in which the scan broke.
  void Broke(std::uint64_t base, const std::uint8_t* data, std::size_t size) {
    if (facts_ == nullptr) return;
    const std::size_t stop = FirstInvalidUtf8(data, size);
    facts_->text = TTextDetail::kEightBit;
    facts_->firstInvalid = base + stop;
    if (!facts_->firstNonAscii) facts_->firstNonAscii = base + FirstNonAscii(data, stop);
    if (countLines_) facts_->line = lineFeeds_ + CountLineFeeds(data, stop) + 1;
  }

  void Ended(TCharsetKind kind) {
    if (facts_ != nullptr && kind == ckText) facts_->text = TTextDetail::kAscii;
  }

 private:
  TFileFacts* facts_;
  bool countLines_;
  std::uint64_t lineFeeds_ = 0;
};

}  // namespace

TCharsetKind ClassifyStream(std::uint64_t size, ByteSource& source, std::uint8_t* buffer,
                            std::size_t chunkSize, TFileFacts* facts, bool countLines) {
  if (facts != nullptr) {
    *facts = TFileFacts{};
    facts->size = size;
  }
  if (size == 0) {
    if (facts != nullptr) facts->text = TTextDetail::kEmpty;
    return ckText;
  }
  ScanFacts found(facts, countLines);
  std::uint64_t remaining = size;
  std::uint64_t base = 0;  // the offset of buffer[0] in the content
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
      if (const auto decided = DecideByHead(buffer, filled, facts)) return *decided;
    }
    const std::size_t cut = remaining > 0 ? CutSequenceLength(buffer, filled) : 0;
    const TUtf8ScanResult result = DetectUtf8(buffer, filled - cut);
    if (result == usOther) {
      found.Broke(base, buffer, filled - cut);
      return ckText;  // decided: nothing after this byte can change it
    }
    found.Passed(base, buffer, filled - cut, result);
    if (result == usUtf8) multiByte = true;
    std::memmove(buffer, buffer + filled - cut, cut);
    base += filled - cut;
    carried = cut;
  }
  const TCharsetKind kind = multiByte ? ckUtf8 : ckText;
  found.Ended(kind);
  return kind;
}

TCharsetKind ClassifyBytes(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return ckText;
  if (const auto decided = stream_parts::DecideByHead(data, size, nullptr)) return *decided;
  return DetectUtf8(data, size) == usUtf8 ? ckUtf8 : ckText;
}
