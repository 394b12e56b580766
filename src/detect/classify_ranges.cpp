#include "detect/classify_ranges.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "detect/stream_parts.h"
#include "detect/utf8_kernels.h"
#include "detect/utf8_scan.h"

using namespace stream_parts;

namespace {

bool IsFollowingByte(std::uint8_t b) { return b >= 0x80 && b <= 0xBF; }

// What one range found.
struct RangeOutcome {
  enum State : std::uint8_t { kNotRun, kFailed, kWellFormed, kBroken } state = kNotRun;
  bool multiByte = false;
  std::uint64_t firstNonAscii = UINT64_MAX;
  std::uint64_t firstInvalid = 0;
  std::uint64_t lineFeeds = 0;  // before its end, or before firstInvalid
};

class Ranges {
 public:
  Ranges(std::uint64_t size, PositionalSource& source, std::size_t chunkSize,
         std::uint64_t rangeSize, bool countLines)
      : size_(size),
        source_(source),
        chunkSize_(chunkSize),
        rangeSize_(rangeSize),
        countLines_(countLines),
        count_(static_cast<std::size_t>((size + rangeSize - 1) / rangeSize)),
        outcomes_(count_),
        firstStop_(count_) {}

  std::size_t count() const { return count_; }
  const RangeOutcome& outcome(std::size_t i) const { return outcomes_[i]; }

  void Scan(std::size_t i, std::uint8_t* buffer) {
    RangeOutcome& out = outcomes_[i];
    std::uint64_t at = Boundary(i);
    const std::uint64_t end = Boundary(i + 1);
    std::size_t carried = 0;
    while (at + carried < end) {
      // A range after one that has already decided is of no use.
      if (i > firstStop_.load(std::memory_order_relaxed)) return;
      const std::uint64_t left = end - at - carried;
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunkSize_));
      if (!source_.ReadAt(at + carried, buffer + carried, want)) {
        out.state = RangeOutcome::kFailed;
        Stop(i);
        return;
      }
      const std::size_t filled = carried + want;
      const bool last = at + filled == end;
      const std::size_t cut = last ? 0 : CutSequenceLength(buffer, filled);
      const std::size_t scanned = filled - cut;
      const TUtf8ScanResult result = DetectUtf8(buffer, scanned);
      if (result == usOther) {
        const std::size_t stop = FirstInvalidUtf8(buffer, scanned);
        out.state = RangeOutcome::kBroken;
        out.firstInvalid = at + stop;
        if (out.firstNonAscii == UINT64_MAX) out.firstNonAscii = at + FirstNonAscii(buffer, stop);
        if (countLines_) out.lineFeeds += CountLineFeeds(buffer, stop);
        Stop(i);
        return;
      }
      if (result == usUtf8) {
        if (!out.multiByte) out.firstNonAscii = at + FirstNonAscii(buffer, scanned);
        out.multiByte = true;
      }
      if (countLines_) out.lineFeeds += CountLineFeeds(buffer, scanned);
      std::memmove(buffer, buffer + scanned, cut);
      at += scanned;
      carried = cut;
    }
    out.state = RangeOutcome::kWellFormed;
  }

 private:
  // Where range i begins: its nominal start moved past the following bytes
  // there, up to three, which may belong to the sequence the range before
  // ends with; that range judges them. A fourth following byte belongs to no
  // sequence: the range begins on it and breaks there, as a stream would.
  std::uint64_t Boundary(std::size_t i) {
    if (i == 0) return 0;
    if (i >= count_) return size_;
    const std::uint64_t nominal = static_cast<std::uint64_t>(i) * rangeSize_;
    std::uint8_t bytes[4];
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(4, size_ - nominal));
    if (!source_.ReadAt(nominal, bytes, n)) return nominal;  // its range fails on it
    for (std::size_t k = 0; k < n; ++k) {
      if (!IsFollowingByte(bytes[k])) return nominal + k;
    }
    return n < 4 ? size_ : nominal + 3;
  }

  void Stop(std::size_t i) {
    std::size_t seen = firstStop_.load();
    while (i < seen && !firstStop_.compare_exchange_weak(seen, i)) {
    }
  }

  std::uint64_t size_;
  PositionalSource& source_;
  std::size_t chunkSize_;
  std::uint64_t rangeSize_;
  bool countLines_;
  std::size_t count_;
  std::vector<RangeOutcome> outcomes_;
  std::atomic<std::size_t> firstStop_;  // the first range that decided
};

}  // namespace

TCharsetKind ClassifyRanges(std::uint64_t size, PositionalSource& source, RangeRunner& runner,
                            std::uint8_t* buffer, std::size_t chunkSize, std::uint64_t rangeSize,
                            TFileFacts* facts, bool countLines) {
  if (facts != nullptr) {
    *facts = TFileFacts{};
    facts->size = size;
  }
  if (size == 0) {
    if (facts != nullptr) facts->text = TTextDetail::kEmpty;
    return ckText;
  }
  // The head decides as it does in a stream, and a first chunk that breaks
  // UTF-8 (a Latin-1 file) needs no second reader.
  const std::size_t head =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, std::min(chunkSize, kFirstChunkSize)));
  if (!source.ReadAt(0, buffer, head)) return ckError;
  if (const auto decided = DecideByHead(buffer, head, facts)) return *decided;
  const std::size_t headScan = head == size ? head : head - CutSequenceLength(buffer, head);
  if (DetectUtf8(buffer, headScan) == usOther) {
    if (facts != nullptr) {
      const std::size_t stop = FirstInvalidUtf8(buffer, headScan);
      facts->text = TTextDetail::kEightBit;
      facts->firstInvalid = stop;
      facts->firstNonAscii = FirstNonAscii(buffer, stop);
      if (countLines) facts->line = CountLineFeeds(buffer, stop) + 1;
    }
    return ckText;
  }

  Ranges ranges(size, source, chunkSize, rangeSize, countLines);
  runner.ForEach(ranges.count(), [&](std::size_t i, std::uint8_t* rangeBuffer) {
    ranges.Scan(i, rangeBuffer);
  });

  // In file order, as a stream would have met them.
  bool multiByte = false;
  std::uint64_t lineFeeds = 0;
  std::uint64_t firstNonAscii = UINT64_MAX;
  for (std::size_t i = 0; i < ranges.count(); ++i) {
    const RangeOutcome& out = ranges.outcome(i);
    firstNonAscii = std::min(firstNonAscii, out.firstNonAscii);
    switch (out.state) {
      case RangeOutcome::kWellFormed:
        multiByte = multiByte || out.multiByte;
        lineFeeds += out.lineFeeds;
        continue;
      case RangeOutcome::kBroken:
        if (facts != nullptr) {
          facts->text = TTextDetail::kEightBit;
          facts->firstInvalid = out.firstInvalid;
          facts->firstNonAscii = firstNonAscii;
          if (countLines) facts->line = lineFeeds + out.lineFeeds + 1;
        }
        return ckText;
      case RangeOutcome::kFailed:
      case RangeOutcome::kNotRun:  // only after a range that decided
        if (facts != nullptr) *facts = TFileFacts{};
        return ckError;
    }
  }
  if (facts != nullptr) {
    if (multiByte) {
      facts->firstNonAscii = firstNonAscii;
    } else {
      facts->text = TTextDetail::kAscii;
    }
  }
  return multiByte ? ckUtf8 : ckText;
}
