// The pieces of the classification that the streamed and the ranged reading
// of a file share; internal to detect/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "detect/charset_kind.h"
#include "detect/file_facts.h"
#include "detect/utf8_facts.h"

namespace stream_parts {

// The first read is short: most decisions fall in the first bytes (a mark,
// RTF, an early byte that is not UTF-8), and a small file is read whole
// either way.
inline constexpr std::size_t kFirstChunkSize = 16 * 1024;

// The length of the UTF-8 mark, after which a UTF-8-BOM file's text begins.
inline constexpr std::size_t kUtf8MarkLength = 3;

// What the first bytes decide on their own, given at least min(4, size)
// bytes of a non-empty content; the mark that decided goes into `facts`.
std::optional<TCharsetKind> DecideByHead(const std::uint8_t* data, std::size_t available,
                                         TFileFacts* facts);

// How many bytes at the end of a chunk begin a sequence that the chunk cuts
// off, to be carried into the next chunk.
std::size_t CutSequenceLength(const std::uint8_t* data, std::size_t size);

// The offset of the first byte 0x80 or above, `size` when there is none.
std::uint64_t FirstNonAscii(const std::uint8_t* data, std::size_t size);

// What the UTF-8 scan of a file's text found, with offsets in the file.
struct TScanSummary {
  bool broken = false;            // a sequence is not well-formed
  std::uint64_t firstInvalid = 0;  // where the first such sequence begins
  bool multiByte = false;         // well-formed up to here, with a multi-byte character
  std::optional<std::uint64_t> firstNonAscii;
  // With facts: the first NUL byte anywhere; what the text before the break
  // holds.
  TTextFinds finds;
};

// The UTF-8 scan of text (or of a range of it) chunk after chunk, in file
// order; with facts it also finds what utf8_facts.h looks for, and after
// the text breaks, the first NUL byte.
class ContentScan {
 public:
  explicit ContentScan(bool facts) : facts_(facts) {}

  // The next chunk, at `base` in the file; it ends on a character boundary
  // or where the text ends.
  void Take(const std::uint8_t* data, std::size_t size, std::uint64_t base);
  // Text before this part has broken: only a NUL byte can still matter.
  void LookForNulOnly() { nulOnly_ = true; }
  // Nothing more to find: the text broke, and with facts a NUL byte was
  // found too.
  bool Decided() const;
  // The last chunk ended with the first half of a double encoding; Complete
  // gets the bytes after it (those of the next range).
  bool WaitsForDoubleEncoding() const { return pendingDouble_.has_value(); }
  void Complete(const std::uint8_t* next, std::size_t size);

  const TScanSummary& summary() const { return summary_; }

 private:
  bool facts_;
  bool nulOnly_ = false;
  std::optional<std::uint64_t> pendingDouble_;
  TScanSummary summary_;
};

}  // namespace stream_parts
