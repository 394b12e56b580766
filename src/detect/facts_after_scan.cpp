#include "detect/facts_after_scan.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "detect/code_page.h"
#include "detect/text_positions.h"
#include "detect/unicode_forms.h"

using stream_parts::TScanSummary;

namespace {

// How far beyond the byte that made a file 8-bit its code page is judged,
// and how far before it the sample reaches where that byte lies further in.
constexpr std::uint64_t kCodePageReach = 1 << 20;

// Pieces of the content in order, from what is in hand where it covers them,
// else read again through the buffer (which then holds other bytes, so that
// nothing is in hand any more).
class Pieces {
 public:
  Pieces(PositionalSource& source, TContentInHand hand, std::uint8_t* buffer,
         std::size_t chunkSize)
      : source_(source), hand_(hand), buffer_(buffer), chunkSize_(chunkSize) {}

  // Hands [from, to) to `take` (data, size) piece by piece, until it
  // returns false. False when a read fails.
  template <typename Take>
  bool Each(std::uint64_t from, std::uint64_t to, Take take) {
    if (from >= to) return true;
    if (InHand(from, to)) {
      take(hand_.data + (from - hand_.offset), static_cast<std::size_t>(to - from));
      return true;
    }
    hand_ = {};
    for (std::uint64_t at = from; at < to;) {
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize_, to - at));
      if (!source_.ReadAt(at, buffer_, count)) return false;
      at += count;
      if (!take(static_cast<const std::uint8_t*>(buffer_), count)) break;
    }
    return true;
  }

  // [from, to) in one piece of memory: in hand, or read into `storage`.
  const std::uint8_t* Whole(std::uint64_t from, std::uint64_t to,
                            std::vector<std::uint8_t>& storage) {
    if (InHand(from, to)) return hand_.data + (from - hand_.offset);
    storage.resize(static_cast<std::size_t>(to - from));
    return source_.ReadAt(from, storage.data(), storage.size()) ? storage.data() : nullptr;
  }

 private:
  bool InHand(std::uint64_t from, std::uint64_t to) const {
    return hand_.data != nullptr && from >= hand_.offset && to <= hand_.offset + hand_.size;
  }

  PositionalSource& source_;
  TContentInHand hand_;
  std::uint8_t* buffer_;
  std::size_t chunkSize_;
};

bool CompleteUnicode(std::uint64_t size, Pieces& pieces, TFileFacts& facts) {
  std::vector<std::uint8_t> storage;
  const std::uint64_t headSize = std::min<std::uint64_t>(size, 4);
  const std::uint8_t* head = pieces.Whole(0, headSize, storage);
  if (head == nullptr) return false;
  const bool utf32Mark = headSize == 4 && head[0] == 0xFF && head[1] == 0xFE && head[2] == 0 &&
                         head[3] == 0;
  TMarkedForm marked(facts.bom, utf32Mark);
  if (!pieces.Each(0, size, [&](const std::uint8_t* data, std::size_t count) {
        marked.Feed(data, count);
        return true;
      })) {
    return false;
  }
  facts.form = marked.Finish(facts.firstInvalid);
  return true;
}

// The form of Text that holds a NUL byte; binary data fails every form
// within its first bytes, so that the rest is not read.
bool JudgeUnmarkedForm(std::uint64_t size, Pieces& pieces, TFileFacts& facts) {
  TUnmarkedForms forms;
  if (!pieces.Each(0, size, [&](const std::uint8_t* data, std::size_t count) {
        forms.Feed(data, count);
        return !forms.AllFailed();
      })) {
    return false;
  }
  facts.form = forms.AllFailed() ? TUnicodeForm::kNone : forms.Finish();
  return true;
}

bool JudgeCodePage(std::uint64_t size, std::uint64_t decided, Pieces& pieces, TFileFacts& facts) {
  const std::uint64_t from = decided > kCodePageReach ? decided - kCodePageReach : 0;
  const std::uint64_t to = std::min(size, decided + kCodePageReach);
  std::vector<std::uint8_t> storage;
  const std::uint8_t* sample = pieces.Whole(from, to, storage);
  if (sample == nullptr) return false;
  facts.codePage = GuessCodePage(sample, static_cast<std::size_t>(to - from));
  return true;
}

// The places the facts name, with their lines and columns.
bool Locate(const TScanSummary& scan, std::uint64_t markLength, Pieces& pieces,
            TFileFacts& facts, bool locateNonAscii = false) {
  const std::uint64_t eightBitFrom =
      scan.broken ? scan.firstInvalid : std::numeric_limits<std::uint64_t>::max();
  TPositionCounter counter(markLength, eightBitFrom);
  const TTextFinds& finds = scan.finds;
  if (facts.firstInvalid) counter.Add(*facts.firstInvalid);
  if (locateNonAscii && facts.firstNonAscii) counter.Add(*facts.firstNonAscii);
  if (finds.nul) counter.Add(*finds.nul);
  if (finds.surrogate) counter.Add(*finds.surrogate);
  for (const auto& suspect : finds.suspects) {
    if (suspect) counter.Add(*suspect);
  }
  if (counter.empty()) return true;
  if (!pieces.Each(0, counter.end(), [&](const std::uint8_t* data, std::size_t count) {
        counter.Feed(data, count);
        return true;
      })) {
    return false;
  }
  if (facts.firstInvalid) {
    const TTextPosition at = counter.At(*facts.firstInvalid);
    facts.line = at.line;
    facts.column = at.column;
  }
  auto places = std::make_shared<TTextPlaces>();
  if (locateNonAscii && facts.firstNonAscii) {
    places->firstNonAscii = counter.At(*facts.firstNonAscii);
  }
  if (finds.nul) places->firstNul = counter.At(*finds.nul);
  if (finds.surrogate) places->firstSurrogate = counter.At(*finds.surrogate);
  for (std::size_t k = 0; k < kSuspectCount; ++k) {
    if (finds.suspects[k]) places->suspects[k] = counter.At(*finds.suspects[k]);
  }
  if (!places->Empty()) facts.places = std::move(places);
  return true;
}

}  // namespace

bool CompleteFacts(TCharsetKind kind, const TScanSummary& scan, std::uint64_t size,
                   PositionalSource& source, TContentInHand hand, std::uint8_t* buffer,
                   std::size_t chunkSize, TFileFacts& facts, bool guessCodePage) {
  Pieces pieces(source, hand, buffer, chunkSize);
  switch (kind) {
    case ckError:
    case ckRtf:
      return true;
    case ckUnicode:
      return CompleteUnicode(size, pieces, facts);
    case ckText: {
      // Suspects and surrogates belong to UTF-8; Text keeps its NUL byte.
      TScanSummary text = scan;
      text.finds.ForgetText();
      facts.text = scan.broken ? TTextDetail::kEightBit : TTextDetail::kAscii;
      if (scan.broken) {
        facts.firstInvalid = scan.firstInvalid;
        facts.invalidByte = scan.invalidByte;
        facts.firstNonAscii = scan.firstNonAscii;
      }
      if (scan.finds.nul) {
        if (!JudgeUnmarkedForm(size, pieces, facts)) return false;
      } else if (guessCodePage && scan.broken && scan.firstNonAscii >= scan.firstInvalid) {
        // Text whose first bytes above 0x7F are UTF-8 and whose later ones
        // are not mixes two encodings: no single page reads it, so none is
        // named.
        if (!JudgeCodePage(size, scan.firstInvalid, pieces, facts)) return false;
      }
      return Locate(text, 0, pieces, facts);
    }
    case ckUtf8:
      facts.firstNonAscii = scan.firstNonAscii;
      return Locate(scan, 0, pieces, facts, true);
    case ckUtf8Bom:
      if (scan.broken) {
        facts.firstInvalid = scan.firstInvalid;
        facts.invalidByte = scan.invalidByte;
      }
      return Locate(scan, stream_parts::kUtf8MarkLength, pieces, facts);
  }
  return true;
}
