#include "detect/classify_stream.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "detect/byte_order_mark.h"
#include "detect/facts_after_scan.h"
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

std::uint64_t FirstNonAscii(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint64_t>(
      std::find_if(data, data + size, [](std::uint8_t b) { return b >= 0x80; }) - data);
}

void ContentScan::Take(const std::uint8_t* data, std::size_t size, std::uint64_t base) {
  TScanSummary& s = summary_;
  if (s.broken || nulOnly_) {
    if (facts_ && !s.finds.nul) {
      if (const void* nul = std::memchr(data, 0, size)) {
        s.finds.nul = base + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(nul) - data);
      }
    }
    return;
  }
  if (!facts_) {
    // Only the kind: the scan as it always was.
    const TUtf8ScanResult result = DetectUtf8(data, size);
    if (result == usOther) s.broken = true;
    if (result == usUtf8) s.multiByte = true;
    return;
  }
  TTextFinds found;
  std::size_t stop = size;
  const TUtf8ScanResult result = FindInBuffer(FastestUtf8FactsScan(), data, size, base, found, stop);
  // A double encoding across the seam of two chunks begins before the
  // earliest the scan of this chunk can find.
  if (pendingDouble_) Complete(data, stop);
  s.finds.Merge(found);
  if (result == usUtf8 && !s.multiByte) {
    s.firstNonAscii = base + FirstNonAscii(data, size);
    s.multiByte = true;
  }
  if (result == usOther) {
    s.broken = true;
    s.firstInvalid = base + stop;
    s.invalidByte = data[stop];
    // The break itself is a byte of 0x80 or above.
    if (!s.firstNonAscii) s.firstNonAscii = base + FirstNonAscii(data, stop);
  } else if (EndsWithDoubleEncodingLead(data, size)) {
    pendingDouble_ = base + size - 2;
  }
}

bool ContentScan::Decided() const {
  const bool textDone = summary_.broken || nulOnly_;
  return facts_ ? textDone && summary_.finds.nul.has_value() : textDone;
}

void ContentScan::Complete(const std::uint8_t* next, std::size_t size) {
  if (pendingDouble_ && DoubleEncodingFollows(next, size)) {
    TTextFinds found;
    found.suspects[static_cast<int>(TSuspect::kDoubleEncoded)] = *pendingDouble_;
    summary_.finds.Merge(found);
  }
  pendingDouble_.reset();
}

}  // namespace stream_parts

using namespace stream_parts;

TCharsetKind ClassifyStream(std::uint64_t size, ByteSource& source, std::uint8_t* buffer,
                            std::size_t chunkSize, TFileFacts* facts, PositionalSource* again,
                            bool guessCodePage) {
  if (facts != nullptr) {
    *facts = TFileFacts{};
    facts->size = size;
  }
  if (size == 0) {
    if (facts != nullptr) facts->text = TTextDetail::kEmpty;
    return ckText;
  }
  ContentScan scan(facts != nullptr);
  std::optional<TCharsetKind> byHead;
  TContentInHand hand;
  std::uint64_t remaining = size;
  std::uint64_t base = 0;  // the offset of buffer[0] in the content
  std::size_t carried = 0;
  bool first = true;
  while (remaining > 0) {
    // The first read is short: most decisions fall in the first bytes (a
    // mark, RTF, an early byte that is not UTF-8), and a small file is read
    // whole either way.
    const std::size_t limit = first ? std::min(chunkSize, kFirstChunkSize) : chunkSize;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, limit));
    if (!source.ReadFully(buffer + carried, want)) {  // it became shorter
      if (facts != nullptr) *facts = TFileFacts{};
      return ckError;
    }
    remaining -= want;
    const std::size_t filled = carried + want;
    std::size_t from = 0;
    if (first) {
      // The first chunk holds min(chunkSize, size) bytes: enough for the
      // head whenever chunkSize is at least 4.
      first = false;
      byHead = DecideByHead(buffer, filled, facts);
      if (byHead) {
        hand = {buffer, 0, filled};
        // With facts, the text after a UTF-8 mark is scanned as UTF-8
        // without one is; no other decision of the head needs a scan.
        if (facts == nullptr || *byHead != ckUtf8Bom) break;
        from = kUtf8MarkLength;
      }
    }
    const std::size_t cut = remaining > 0 ? CutSequenceLength(buffer, filled) : 0;
    scan.Take(buffer + from, filled - cut - from, base + from);
    hand = {buffer, base, filled - cut};
    // Decided: nothing after this byte can change the result.
    if (scan.Decided()) break;
    std::memmove(buffer, buffer + filled - cut, cut);
    base += filled - cut;
    carried = cut;
  }
  const TScanSummary& summary = scan.summary();
  const TCharsetKind kind = byHead           ? *byHead
                            : summary.broken ? ckText
                            : summary.multiByte ? ckUtf8
                                                : ckText;
  if (facts != nullptr &&
      !CompleteFacts(kind, summary, size, *again, hand, buffer, chunkSize, *facts,
                     guessCodePage)) {
    *facts = TFileFacts{};
    return ckError;
  }
  return kind;
}

TCharsetKind ClassifyBytes(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return ckText;
  if (const auto decided = stream_parts::DecideByHead(data, size, nullptr)) return *decided;
  return DetectUtf8(data, size) == usUtf8 ? ckUtf8 : ckText;
}
