// The facts that need a second look at content the scan has already passed,
// once the scan knows what to look for: the form of UTF-16 and UTF-32
// (unicode_forms.h), the code page of 8-bit text (code_page.h), and the line
// and column of every place reported (text_positions.h). Each reads only
// as far as it must, and most files need none of them. Internal to detect/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "detect/charset_kind.h"
#include "detect/classify_stream.h"
#include "detect/file_facts.h"
#include "detect/stream_parts.h"

// Content that is still in memory after the scan: `size` bytes from
// `offset` of the file at `data`.
struct TContentInHand {
  const std::uint8_t* data = nullptr;
  std::uint64_t offset = 0;
  std::size_t size = 0;
};

// Fills the facts of a file of `size` bytes whose kind is decided, from what
// the scan of its text found (nothing for RTF and Unicode, whose mark
// decided), reading the file again through `buffer` (chunkSize bytes) where
// what is in hand does not cover it; `facts` already holds the size and the
// mark. The code page is guessed only where `guessCodePage` asks. False when
// that reading fails.
bool CompleteFacts(TCharsetKind kind, const stream_parts::TScanSummary& scan, std::uint64_t size,
                   PositionalSource& source, TContentInHand hand, std::uint8_t* buffer,
                   std::size_t chunkSize, TFileFacts& facts, bool guessCodePage);
