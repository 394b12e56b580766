// The classification of a large file in ranges that several readers scan at
// once: the same result as ClassifyStream, in less time where the reading or
// the scanning keeps one core busy.
//
// After the head (marks, RTF, a first chunk that already breaks UTF-8),
// the content is cut into ranges of `rangeSize` bytes, each start moved past
// up to three following bytes (10xxxxxx), so that no sequence is cut: a
// sequence that reaches over a range's end is judged whole by that range,
// the ranges overlapping the nominal cut by up to three bytes. Each range is
// scanned in chunks as a stream is. The first range in file order that
// breaks UTF-8 decides, and where it broke is the offset reported, as the
// stream would report it; a broken range stops the ranges after it. A range
// that cannot be read whole (the file became shorter) makes the file
// ckError, unless a range before it decided first.
//
// With facts, the ranges also find what ClassifyStream finds: the text after
// a UTF-8 mark is cut into ranges too; a break no longer stops the ranges
// after it, which then look for the first NUL byte alone, until a range
// before them has found one; a double encoding across the end of a range is
// completed by the bytes after it. The facts that need a second look are
// read on the calling thread.
//
// Pure logic over a positional byte source and a runner of tasks, so that
// the tests and the fuzzer drive it with memory and with threads or none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "detect/charset_kind.h"
#include "detect/classify_stream.h"
#include "detect/file_facts.h"

// Runs tasks 0 to count - 1, on the calling thread and on others where it
// can, and returns when all have run. Each task gets a read buffer of its
// thread, of kClassifyChunkSize + 3 bytes.
class RangeRunner {
 public:
  virtual ~RangeRunner() = default;
  virtual void ForEach(std::size_t count,
                       const std::function<void(std::size_t, std::uint8_t*)>& task) = 0;
};

// Files smaller than this are streamed: below it, handing ranges around
// costs more than the second reader saves.
inline constexpr std::uint64_t kRangedFileSize = 8ull << 20;
inline constexpr std::uint64_t kRangeSize = 4ull << 20;

// Classifies `size` bytes of `source` in ranges; `buffer` (chunkSize + 3
// bytes) is the calling thread's. Facts as ClassifyStream gives them.
TCharsetKind ClassifyRanges(std::uint64_t size, PositionalSource& source, RangeRunner& runner,
                            std::uint8_t* buffer, std::size_t chunkSize, std::uint64_t rangeSize,
                            TFileFacts* facts = nullptr, bool guessCodePage = true);
