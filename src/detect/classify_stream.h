// The classification of content that arrives in chunks, without holding
// more than one chunk: what ClassifyFile does with a file, apart from the
// file. Pure logic over a byte source, so that it can be driven by anything
// that delivers bytes (a file, a test, a fuzzer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "detect/charset_kind.h"
#include "detect/file_facts.h"

// Delivers the content in order.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `count` bytes; false when the content fails or ends first.
  virtual bool ReadFully(std::uint8_t* to, std::size_t count) = 0;
};

// Delivers bytes at any offset, from any thread.
class PositionalSource {
 public:
  virtual ~PositionalSource() = default;
  // Fills `count` bytes from `offset`; false when the content fails or ends
  // first.
  virtual bool ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t count) = 0;
};

// Classifies `size` bytes of `source`, read in chunks of at most `chunkSize`
// bytes into `buffer`, which must hold chunkSize + 3 bytes (the 3 carry a
// sequence that a chunk cuts off). Without facts, stops reading once the
// result is decided, and a source that ends early gives ckError, unless the
// result was decided before.
//
// With `facts`, also reports what file_facts.h lists: the content is read on
// as far as the facts need it (there one failure gives ckError), and what
// needs a second look at bytes already passed (lines and columns, the
// decoding of UTF-16, the code page's sample) reads them from `again`, the
// same content by offset, which is then required. The code page is guessed
// only where `guessCodePage` asks.
TCharsetKind ClassifyStream(std::uint64_t size, ByteSource& source, std::uint8_t* buffer,
                            std::size_t chunkSize, TFileFacts* facts = nullptr,
                            PositionalSource* again = nullptr, bool guessCodePage = true);

// The decision on content that is all in memory.
TCharsetKind ClassifyBytes(const std::uint8_t* data, std::size_t size);
