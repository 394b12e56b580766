#include "detect/classify_ranges.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

#include "detect/facts_after_scan.h"
#include "detect/stream_parts.h"
#include "detect/utf8_kernels.h"
#include "detect/utf8_scan.h"

using namespace stream_parts;

namespace {

bool IsFollowingByte(std::uint8_t b) { return b >= 0x80 && b <= 0xBF; }

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// What one range found.
struct RangeOutcome {
  // kPassedOver: stopped because ranges before it had decided all it could
  // tell.
  enum State : std::uint8_t { kNotRun, kFailed, kScanned, kPassedOver } state = kNotRun;
  explicit RangeOutcome(bool facts) : scan(facts) {}
  ContentScan scan;
};

class Ranges {
 public:
  // The text from `start` to `size`; `nulOnly`: it has broken before.
  Ranges(std::uint64_t size, std::uint64_t start, PositionalSource& source, std::size_t chunkSize,
         std::uint64_t rangeSize, bool facts, bool nulOnly)
      : size_(size),
        start_(start),
        source_(source),
        chunkSize_(chunkSize),
        rangeSize_(rangeSize),
        facts_(facts),
        nulOnly_(nulOnly),
        count_(static_cast<std::size_t>((size + rangeSize - 1) / rangeSize)),
        outcomes_(count_, RangeOutcome(facts)),
        firstStop_(kNone),
        firstFailure_(kNone),
        firstNul_(kNone) {}

  std::size_t count() const { return count_; }
  const RangeOutcome& outcome(std::size_t i) const { return outcomes_[i]; }

  void Scan(std::size_t i, std::uint8_t* buffer) {
    RangeOutcome& out = outcomes_[i];
    ContentScan& scan = out.scan;
    if (nulOnly_) scan.LookForNulOnly();
    std::uint64_t at = Boundary(i);
    const std::uint64_t end = Boundary(i + 1);
    std::size_t carried = 0;
    while (at + carried < end) {
      if (PassedOver(i)) {
        out.state = RangeOutcome::kPassedOver;
        return;
      }
      // After a break before this range, its text tells nothing more.
      if (i > firstStop_.load(std::memory_order_relaxed)) scan.LookForNulOnly();
      const std::uint64_t left = end - at - carried;
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunkSize_));
      if (!source_.ReadAt(at + carried, buffer + carried, want)) {
        out.state = RangeOutcome::kFailed;
        Note(firstFailure_, i);
        Note(firstStop_, i);
        return;
      }
      const std::size_t filled = carried + want;
      const bool last = at + filled == end;
      const std::size_t cut = last ? 0 : CutSequenceLength(buffer, filled);
      const std::size_t scanned = filled - cut;
      scan.Take(buffer, scanned, at);
      if (scan.summary().broken) Note(firstStop_, i);
      if (scan.summary().finds.nul) Note(firstNul_, i);
      if (scan.Decided()) {
        out.state = RangeOutcome::kScanned;
        return;
      }
      std::memmove(buffer, buffer + scanned, cut);
      at += scanned;
      carried = cut;
    }
    // The first half of a double encoding at the end meets the bytes of the
    // next range.
    if (scan.WaitsForDoubleEncoding() && end < size_) {
      std::uint8_t next[3];
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(3, size_ - end));
      if (!source_.ReadAt(end, next, count)) {
        out.state = RangeOutcome::kFailed;
        Note(firstFailure_, i);
        Note(firstStop_, i);
        return;
      }
      scan.Complete(next, count);
    }
    out.state = RangeOutcome::kScanned;
  }

 private:
  // Where range i begins: its nominal start moved past the following bytes
  // there, up to three, which may belong to the sequence the range before
  // ends with; that range judges them. A fourth following byte belongs to no
  // sequence: the range begins on it and breaks there, as a stream would.
  std::uint64_t Boundary(std::size_t i) {
    if (i == 0) return start_;
    if (i >= count_) return size_;
    const std::uint64_t nominal = std::max<std::uint64_t>(start_, i * rangeSize_);
    std::uint8_t bytes[4];
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(4, size_ - nominal));
    if (!source_.ReadAt(nominal, bytes, n)) return nominal;  // its range fails on it
    for (std::size_t k = 0; k < n; ++k) {
      if (!IsFollowingByte(bytes[k])) return nominal + k;
    }
    return n < 4 ? size_ : nominal + 3;
  }

  // Whether the ranges before i have decided everything range i could tell:
  // a failure (the file is ckError, or decided before it), or a break, and
  // with facts a NUL byte as well.
  bool PassedOver(std::size_t i) const {
    if (i > firstFailure_.load(std::memory_order_relaxed)) return true;
    const bool brokeBefore = nulOnly_ || i > firstStop_.load(std::memory_order_relaxed);
    if (!facts_) return brokeBefore;
    return brokeBefore && i > firstNul_.load(std::memory_order_relaxed);
  }

  static void Note(std::atomic<std::size_t>& first, std::size_t i) {
    std::size_t seen = first.load();
    while (i < seen && !first.compare_exchange_weak(seen, i)) {
    }
  }

  std::uint64_t size_;
  std::uint64_t start_;
  PositionalSource& source_;
  std::size_t chunkSize_;
  std::uint64_t rangeSize_;
  bool facts_;
  bool nulOnly_;
  std::size_t count_;
  std::vector<RangeOutcome> outcomes_;
  std::atomic<std::size_t> firstStop_;     // the first range that broke or failed
  std::atomic<std::size_t> firstFailure_;  // the first range that failed
  std::atomic<std::size_t> firstNul_;      // the first range that found a NUL byte
};

// The facts of the ranges in file order, after the text of the head: as a
// stream would have met them. False where a range that counts failed.
bool Combine(const Ranges& ranges, TScanSummary& summary) {
  for (std::size_t i = 0; i < ranges.count(); ++i) {
    const RangeOutcome& out = ranges.outcome(i);
    if (out.state != RangeOutcome::kScanned) {
      // Passed over, or not run, only after ranges that decided.
      if (summary.broken && summary.finds.nul) return true;
      return false;
    }
    const TScanSummary& part = out.scan.summary();
    if (!summary.broken) {
      summary.multiByte = summary.multiByte || part.multiByte;
      if (part.firstNonAscii && !summary.firstNonAscii) summary.firstNonAscii = part.firstNonAscii;
      TTextFinds text = part.finds;
      text.nul.reset();
      summary.finds.Merge(text);
      if (part.broken) {
        summary.broken = true;
        summary.firstInvalid = part.firstInvalid;
        summary.invalidByte = part.invalidByte;
      }
    }
    if (part.finds.nul) {
      TTextFinds nul;
      nul.nul = part.finds.nul;
      summary.finds.Merge(nul);
    }
  }
  return true;
}

// Without facts: the kind alone, each range stopping at its first break.
TCharsetKind KindOfRanges(const Ranges& ranges) {
  bool multiByte = false;
  for (std::size_t i = 0; i < ranges.count(); ++i) {
    const RangeOutcome& out = ranges.outcome(i);
    switch (out.state) {
      case RangeOutcome::kScanned:
        if (out.scan.summary().broken) return ckText;
        multiByte = multiByte || out.scan.summary().multiByte;
        continue;
      case RangeOutcome::kFailed:
      case RangeOutcome::kNotRun:  // only after a range that decided
      case RangeOutcome::kPassedOver:
        return ckError;
    }
  }
  return multiByte ? ckUtf8 : ckText;
}

}  // namespace

TCharsetKind ClassifyRanges(std::uint64_t size, PositionalSource& source, RangeRunner& runner,
                            std::uint8_t* buffer, std::size_t chunkSize, std::uint64_t rangeSize,
                            TFileFacts* facts, bool guessCodePage) {
  if (facts != nullptr) {
    *facts = TFileFacts{};
    facts->size = size;
  }
  if (size == 0) {
    if (facts != nullptr) facts->text = TTextDetail::kEmpty;
    return ckText;
  }
  const auto failed = [facts] {
    if (facts != nullptr) *facts = TFileFacts{};
    return ckError;
  };
  // The head decides as it does in a stream, and a first chunk that breaks
  // UTF-8 (a Latin-1 file) needs no second reader.
  const std::size_t head =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, std::min(chunkSize, kFirstChunkSize)));
  if (!source.ReadAt(0, buffer, head)) return ckError;
  const TContentInHand hand = {buffer, 0, head};
  std::uint64_t start = 0;
  const std::optional<TCharsetKind> byHead = DecideByHead(buffer, head, facts);
  if (byHead) {
    // With facts, the text after a UTF-8 mark is scanned as UTF-8 without
    // one is.
    if (facts == nullptr) return *byHead;
    if (*byHead != ckUtf8Bom) {
      if (!CompleteFacts(*byHead, {}, size, source, hand, buffer, chunkSize, *facts,
                         guessCodePage)) {
        return failed();
      }
      return *byHead;
    }
    start = kUtf8MarkLength;
  }
  const std::size_t headScan = head == size ? head : head - CutSequenceLength(buffer, head);
  if (facts == nullptr) {
    if (DetectUtf8(buffer, headScan) == usOther) return ckText;
    Ranges ranges(size, 0, source, chunkSize, rangeSize, false, false);
    runner.ForEach(ranges.count(), [&](std::size_t i, std::uint8_t* rangeBuffer) {
      ranges.Scan(i, rangeBuffer);
    });
    return KindOfRanges(ranges);
  }

  // With facts a broken head only leaves the NUL byte to look for, which
  // the ranges then do alone.
  ContentScan headScanner(true);
  headScanner.Take(buffer + start, headScan - start, start);
  TScanSummary summary = headScanner.summary();
  if (!headScanner.Decided()) {
    Ranges ranges(size, start, source, chunkSize, rangeSize, true, summary.broken);
    runner.ForEach(ranges.count(), [&](std::size_t i, std::uint8_t* rangeBuffer) {
      ranges.Scan(i, rangeBuffer);
    });
    if (!summary.broken) summary = TScanSummary{};
    if (!Combine(ranges, summary)) return failed();
  }
  const TCharsetKind kind = byHead           ? *byHead
                            : summary.broken ? ckText
                            : summary.multiByte ? ckUtf8
                                                : ckText;
  // The buffer may have served a range since: nothing is in hand.
  if (!CompleteFacts(kind, summary, size, source, {}, buffer, chunkSize, *facts, guessCodePage)) {
    return failed();
  }
  return kind;
}
