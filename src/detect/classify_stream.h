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

// Classifies `size` bytes of `source`, read in chunks of at most `chunkSize`
// bytes into `buffer`, which must hold chunkSize + 3 bytes (the 3 carry a
// sequence that a chunk cuts off). Stops reading once the result is decided.
// A source that ends early gives ckError, unless the result was decided
// before.
//
// With `facts`, also reports what file_facts.h lists, from the bytes read
// anyway (the scan stops where it stops either way); `countLines` counts the
// line feeds before the first byte that is not UTF-8, which costs a pass
// over the bytes before it.
TCharsetKind ClassifyStream(std::uint64_t size, ByteSource& source, std::uint8_t* buffer,
                            std::size_t chunkSize, TFileFacts* facts = nullptr,
                            bool countLines = false);

// The decision on content that is all in memory.
TCharsetKind ClassifyBytes(const std::uint8_t* data, std::size_t size);
