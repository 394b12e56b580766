// What the classification of one file finds besides its kind: the facts that
// the check mode and the JSON output report. They are gathered only when a
// caller asks for them, so that a run without them reads and scans exactly
// as it would otherwise.
#pragma once

#include <cstdint>
#include <optional>

#include "detect/byte_order_mark.h"

// How a Text file is made.
enum class TTextDetail : std::uint8_t {
  kNone,      // not Text
  kEmpty,     // no bytes at all
  kAscii,     // every byte below 0x80
  kEightBit,  // a byte that is not UTF-8: single-byte text of some code page
};

struct TFileFacts {
  // The size taken once before reading; empty when the file could not be
  // opened.
  std::optional<std::uint64_t> size;
  TTextDetail text = TTextDetail::kNone;
  // The mark that decided Unicode or UTF-8-BOM.
  ByteOrderMark bom = ByteOrderMark::kNone;
  // Text and UTF-8: the offset of the first byte 0x80 or above, if any.
  std::optional<std::uint64_t> firstNonAscii;
  // 8-bit Text: the offset where the UTF-8 scan stopped, the start of the
  // first sequence that is not well-formed.
  std::optional<std::uint64_t> firstInvalid;
  // The 1-based line of firstInvalid, counting LF; only when lines were
  // asked for.
  std::optional<std::uint64_t> line;
};
