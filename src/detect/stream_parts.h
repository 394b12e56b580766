// The pieces of the classification that the streamed and the ranged reading
// of a file share; internal to detect/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "detect/charset_kind.h"
#include "detect/file_facts.h"

namespace stream_parts {

// The first read is short: most decisions fall in the first bytes (a mark,
// RTF, an early byte that is not UTF-8), and a small file is read whole
// either way.
inline constexpr std::size_t kFirstChunkSize = 16 * 1024;

// What the first bytes decide on their own, given at least min(4, size)
// bytes of a non-empty content; the mark that decided goes into `facts`.
std::optional<TCharsetKind> DecideByHead(const std::uint8_t* data, std::size_t available,
                                         TFileFacts* facts);

// How many bytes at the end of a chunk begin a sequence that the chunk cuts
// off, to be carried into the next chunk.
std::size_t CutSequenceLength(const std::uint8_t* data, std::size_t size);

std::uint64_t CountLineFeeds(const std::uint8_t* data, std::size_t size);

// The offset of the first byte 0x80 or above, `size` when there is none.
std::uint64_t FirstNonAscii(const std::uint8_t* data, std::size_t size);

}  // namespace stream_parts
