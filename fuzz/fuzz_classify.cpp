// The classification of arbitrary bytes: every UTF-8 scan implementation
// this processor runs agrees with a plain restatement of the table; the
// streamed classification, fed in chunks of a size the input chooses, agrees
// with the classification of the whole content; and that with a plain
// restatement of the decision order; where the streamed scan reports that
// it stopped is where the reference stops on the whole content; and the
// ranged classification of large files, with ranges of a size the input
// chooses, run in an order the input chooses, agrees with the stream. With
// facts: the streamed facts are those of the plain reference in
// tests/facts_reference.h, the ranged ones those of the stream, and every
// facts scan of the kernels finds what the scalar one finds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "../tests/facts_reference.h"
#include "detect/classify_ranges.h"
#include "detect/classify_stream.h"
#include "detect/utf8_facts.h"
#include "detect/utf8_kernels.h"
#include "detect/utf8_scan.h"

namespace {

class Positions final : public PositionalSource {
 public:
  Positions(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t count) override {
    if (offset + count > size_) return false;
    std::memcpy(to, data_ + offset, count);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Runs the tasks on this thread, every `stride`-th first, then the rest.
class Shuffled final : public RangeRunner {
 public:
  Shuffled(std::size_t chunk, std::size_t stride) : buffer_(chunk + 3), stride_(stride) {}
  void ForEach(std::size_t count,
               const std::function<void(std::size_t, std::uint8_t*)>& task) override {
    for (std::size_t i = 0; i < count; i += stride_) task(i, buffer_.data());
    for (std::size_t i = 0; i < count; ++i) {
      if (i % stride_ != 0) task(i, buffer_.data());
    }
  }

 private:
  std::vector<std::uint8_t> buffer_;
  std::size_t stride_;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
  bool ReadFully(std::uint8_t* to, std::size_t count) override {
    if (count > left_) return false;
    std::memcpy(to, data_, count);
    data_ += count;
    left_ -= count;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t left_;
};

bool SameFacts(const TFileFacts& a, const TFileFacts& b) {
  return a.size == b.size && a.text == b.text && a.bom == b.bom &&
         a.firstNonAscii == b.firstNonAscii && a.firstInvalid == b.firstInvalid &&
         a.invalidByte == b.invalidByte &&
         a.line == b.line && a.column == b.column && a.form == b.form &&
         a.codePage == b.codePage && a.Places().firstNul == b.Places().firstNul &&
         a.Places().firstSurrogate == b.Places().firstSurrogate &&
         a.Places().suspects == b.Places().suspects &&
         a.Places().firstNonAscii == b.Places().firstNonAscii &&
         (a.places == nullptr) == (b.places == nullptr);
}

bool SameFinds(const TTextFinds& a, const TTextFinds& b) {
  return a.nul == b.nul && a.surrogate == b.surrogate && a.suspects == b.suspects;
}

// Strict, byte-by-byte restatement of the table, independent of the kernels;
// `stop` is where the first sequence that breaks it begins.
bool WellFormed(const std::uint8_t* d, std::size_t n, bool& multiByte, std::size_t& stop) {
  multiByte = false;
  stop = n;
  for (std::size_t p = 0; p < n;) {
    stop = p;
    const unsigned b = d[p];
    if (b < 0x80) {
      ++p;
      continue;
    }
    multiByte = true;
    unsigned k, lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) k = 1;
    else if (b == 0xE0) k = 2, lo = 0xA0;
    else if (b >= 0xE1 && b <= 0xEF) k = 2;
    else if (b == 0xF0) k = 3, lo = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) k = 3;
    else if (b == 0xF4) k = 3, hi = 0x8F;
    else return false;
    if (p + k >= n) return false;
    if (d[p + 1] < lo || d[p + 1] > hi) return false;
    for (unsigned i = 2; i <= k; ++i) {
      if (d[p + i] < 0x80 || d[p + i] > 0xBF) return false;
    }
    p += k + 1;
  }
  stop = n;
  return true;
}

TCharsetKind Reference(const std::uint8_t* d, std::size_t n) {
  if (n == 0) return ckText;
  if (n >= 4 && std::memcmp(d, "{\\rt", 4) == 0) return ckRtf;
  if (n >= 3 && std::memcmp(d, "\xEF\xBB\xBF", 3) == 0) return ckUtf8Bom;
  if (n >= 2 && (std::memcmp(d, "\xFF\xFE", 2) == 0 || std::memcmp(d, "\xFE\xFF", 2) == 0)) {
    return ckUnicode;
  }
  bool multiByte = false;
  std::size_t stop = 0;
  return WellFormed(d, n, multiByte, stop) && multiByte ? ckUtf8 : ckText;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t chunk = 4 + data[0] % 61;
  const std::size_t rangeSize = 1 + data[1] % 40;
  const std::size_t stride = 1 + data[1] / 40 % 4;
  data += 2;
  size -= 2;
  const TCharsetKind whole = ClassifyBytes(data, size);
  if (whole != Reference(data, size)) __builtin_trap();
  bool multiByte = false;
  std::size_t stop = 0;
  const bool wellFormed = WellFormed(data, size, multiByte, stop);
  if (FirstInvalidUtf8(data, size) != stop) __builtin_trap();
  const TUtf8ScanResult scan = DetectUtf8(data, size);
  const TUtf8ScanResult expected = !wellFormed ? usOther : multiByte ? usUtf8 : usAsciiOnly;
  if (scan != expected) __builtin_trap();
  for (const TUtf8Kernel& kernel : Utf8Kernels()) {
    if (kernel.usable && kernel.scan(data, size) != expected) __builtin_trap();
  }

  std::vector<std::uint8_t> buffer(chunk + 3);
  MemorySource source(data, size);
  Positions positions(data, size);
  TFileFacts facts;
  if (ClassifyStream(size, source, buffer.data(), chunk, &facts, &positions) != whole) {
    __builtin_trap();
  }
  TFileFacts reference;
  const std::string content(reinterpret_cast<const char*>(data), size);
  if (facts_reference::Facts(content, reference) != whole) __builtin_trap();
  if (!SameFacts(facts, reference)) __builtin_trap();
  // The stop the streamed scan reports, across its chunks, is the one the
  // reference finds in the whole content.
  if ((facts.text == TTextDetail::kEightBit) != (whole == ckText && !wellFormed)) __builtin_trap();
  if (facts.text == TTextDetail::kEightBit && facts.firstInvalid != stop) __builtin_trap();

  Shuffled runner(chunk, stride);
  TFileFacts ranged;
  if (ClassifyRanges(size, positions, runner, buffer.data(), chunk, rangeSize, &ranged) != whole) {
    __builtin_trap();
  }
  if (!SameFacts(ranged, facts)) __builtin_trap();
  // Without facts the ranges give the kind alone, as the stream does.
  if (ClassifyRanges(size, positions, runner, buffer.data(), chunk, rangeSize) != whole) {
    __builtin_trap();
  }

  TTextFinds want;
  std::size_t wantStop = 0;
  const TUtf8ScanResult wantResult = FindInBuffer(DetectUtf8FactsScalar, data, size, 0, want, wantStop);
  if (wantResult != expected || wantStop != stop) __builtin_trap();
  for (const TUtf8FactsKernel& kernel : Utf8FactsKernels()) {
    if (!kernel.usable) continue;
    TTextFinds got;
    std::size_t gotStop = 0;
    if (FindInBuffer(kernel.scan, data, size, 0, got, gotStop) != wantResult ||
        gotStop != wantStop || !SameFinds(got, want)) {
      __builtin_trap();
    }
  }
  return 0;
}
