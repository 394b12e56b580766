// The facts scan without vectors: the reference, which tests the patterns
// of utf8_facts.h at every byte as they are written there, the portable
// scan, the scalar look at a candidate, and the choice of the fastest scan.
#include "detect/utf8_facts.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// The sequence length its lead byte announces; 1 for ASCII and for bytes
// that cannot lead.
std::size_t AnnouncedLength(std::uint8_t lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Whether data[at] ends one of the patterns, by their bytes alone.
bool EndsPattern(const std::uint8_t* data, std::size_t at) {
  const std::uint8_t b = data[at];
  if (b == 0x00) return true;
  if (at >= 1) {
    const std::uint8_t p = data[at - 1];
    if (p == 0xC2 && b >= 0x80 && b <= 0x9F) return true;
    if (p == 0xED && b >= 0xA0 && b <= 0xBF) return true;
  }
  if (at >= 2) {
    const std::uint8_t q = data[at - 2];
    const std::uint8_t p = data[at - 1];
    if (q == 0xEF && p == 0xBF && b == 0xBD) return true;
    if (q == 0xE2 && p == 0x80 && b >= 0xAA && b <= 0xAE) return true;
    if (q == 0xE2 && p == 0x81 && b >= 0xA6 && b <= 0xA9) return true;
    if (q == 0xC3 && (p == 0x82 || p == 0x83 || p == 0xA2) &&
        (b == 0xC2 || b == 0xC5 || b == 0xC6 || b == 0xCB || b == 0xE2)) {
      return true;
    }
  }
  return false;
}

void Report(const TCandidateSink& sink, std::size_t at) {
  sink.take(sink.context, static_cast<std::ptrdiff_t>(at), 1);
}

// What windows-1252 reads 0x80 to 0x9F as; 0 where it has no character,
// and decoders fall back to the C1 control of Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void Earlier(std::optional<std::uint64_t>& kept, std::uint64_t offset) {
  if (!kept || offset < *kept) kept = offset;
}

}  // namespace

TUtf8ScanResult DetectUtf8FactsScalar(const std::uint8_t* data, std::size_t size,
                                      const TCandidateSink& sink, std::size_t& reported) {
  const std::size_t stop = FirstInvalidUtf8(data, size);
  for (std::size_t at = 0; at < stop; ++at) {
    if (EndsPattern(data, at)) Report(sink, at);
  }
  reported = stop;
  if (stop < size) return usOther;
  return DetectUtf8Scalar(data, size);
}

TUtf8ScanResult DetectUtf8FactsPortable(const std::uint8_t* data, std::size_t size,
                                        const TCandidateSink& sink, std::size_t& reported) {
  constexpr std::uint64_t kLow = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  bool sawMultiByte = false;
  std::size_t p = 0;
  for (;;) {
    while (size - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, data + p, sizeof word);
      // A byte of 0x80 or above, or a zero byte (the borrow of x - 1 into
      // the top bit), ends the run.
      if ((word | ((word - kLow) & ~word)) & kHigh) break;
      p += 8;
    }
    while (p < size && data[p] < 0x80) {
      if (data[p] == 0) Report(sink, p);
      ++p;
    }
    if (p == size) {
      reported = size;
      return sawMultiByte ? usUtf8 : usAsciiOnly;
    }
    // The sequence is checked by the reference's rules on its own bytes.
    const std::size_t length = AnnouncedLength(data[p]);
    const std::size_t end = std::min(size, p + length);
    if (end - p < length || FirstInvalidUtf8(data + p, length) != length) {
      reported = p;
      return usOther;
    }
    for (std::size_t k = p + 1; k < end; ++k) {
      if (EndsPattern(data, k)) Report(sink, k);
    }
    // The lead of a double encoding's second half stands after this one.
    if (end < size && data[end] >= 0xC2 && EndsPattern(data, end)) Report(sink, end);
    sawMultiByte = true;
    p = end;
  }
}

const std::vector<TUtf8FactsKernel>& Utf8FactsKernels() {
  static const std::vector<TUtf8FactsKernel> kernels = [] {
    std::vector<TUtf8FactsKernel> list = {
        {"scalar", DetectUtf8FactsScalar, true},
        {"portable", DetectUtf8FactsPortable, true},
    };
#ifdef ZSCHECK_HAVE_X86_KERNELS
    // As for the plain scans (utf8_scan.cpp); the AVX-512 facts scan uses
    // VBMI's byte lookup in 128-byte tables.
    __builtin_cpu_init();
    list.push_back({"avx2", DetectUtf8FactsAvx2, __builtin_cpu_supports("avx2") != 0});
    list.push_back({"avx512", DetectUtf8FactsAvx512,
                    __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi")});
#endif
    return list;
  }();
  return kernels;
}

TUtf8FactsScanFunction FastestUtf8FactsScan() {
  static const TUtf8FactsScanFunction fastest = [] {
    const std::vector<TUtf8FactsKernel>& kernels = Utf8FactsKernels();
    for (auto k = kernels.rbegin(); k != kernels.rend(); ++k) {
      if (k->usable) return k->scan;
    }
    return &DetectUtf8FactsScalar;
  }();
  return fastest;
}

void TTextFinds::Merge(const TTextFinds& other) {
  if (other.nul) Earlier(nul, *other.nul);
  if (other.surrogate) Earlier(surrogate, *other.surrogate);
  for (std::size_t k = 0; k < kSuspectCount; ++k) {
    if (other.suspects[k]) Earlier(suspects[k], *other.suspects[k]);
  }
}

void TTextFinds::ForgetText() {
  surrogate.reset();
  suspects = {};
}

bool DoubleEncodingFollows(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || !IsContinuation(data[1])) return false;
  char32_t value;
  if (data[0] >= 0xC2 && data[0] <= 0xDF) {
    value = (data[0] & 0x1Fu) << 6 | (data[1] & 0x3Fu);
  } else if (data[0] == 0xE2) {
    if (size < 3 || !IsContinuation(data[2])) return false;
    value = 0x2000u | (data[1] & 0x3Fu) << 6 | (data[2] & 0x3Fu);
  } else {
    return false;
  }
  // A0 to BF (and Latin-1's 80 to 9F) stay where they are; windows-1252
  // moves the rest of 80 to 9F to its letters and punctuation.
  if (value >= 0x80 && value <= 0xBF) return true;
  return std::find(std::begin(kWindows1252High), std::end(kWindows1252High),
                   static_cast<char16_t>(value)) != std::end(kWindows1252High);
}

bool EndsWithDoubleEncodingLead(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || data[size - 2] != 0xC3) return false;
  const std::uint8_t b = data[size - 1];
  return b == 0x82 || b == 0x83 || b == 0xA2;
}

void LookAtCandidate(const std::uint8_t* data, std::size_t end, std::size_t at,
                     std::uint64_t base, TTextFinds& finds) {
  const std::uint8_t b = data[at];
  if (b == 0x00) Earlier(finds.nul, base + at);
  if (at >= 1) {
    const std::uint8_t p = data[at - 1];
    if (p == 0xC2 && b >= 0x80 && b <= 0x9F) {
      Earlier(finds.suspects[static_cast<int>(TSuspect::kC1Control)], base + at - 1);
    }
    // A candidate ends the first two bytes of a surrogate; the third must be
    // there too, or the sequence is the one that breaks.
    if (p == 0xED && b >= 0xA0 && b <= 0xBF && at + 1 < end && IsContinuation(data[at + 1])) {
      Earlier(finds.surrogate, base + at - 1);
    }
  }
  if (at >= 2) {
    const std::uint8_t q = data[at - 2];
    const std::uint8_t p = data[at - 1];
    if (q == 0xEF && p == 0xBF && b == 0xBD) {
      Earlier(finds.suspects[static_cast<int>(TSuspect::kReplacement)], base + at - 2);
    }
    if (q == 0xE2 && ((p == 0x80 && b >= 0xAA && b <= 0xAE) ||
                      (p == 0x81 && b >= 0xA6 && b <= 0xA9))) {
      Earlier(finds.suspects[static_cast<int>(TSuspect::kBidiControl)], base + at - 2);
    }
    if (q == 0xC3 && (p == 0x82 || p == 0x83 || p == 0xA2) &&
        DoubleEncodingFollows(data + at, end - at)) {
      Earlier(finds.suspects[static_cast<int>(TSuspect::kDoubleEncoded)], base + at - 2);
    }
  }
}

namespace {

struct Collector {
  const std::uint8_t* data;
  std::size_t size;
  std::uint64_t base;
  TTextFinds* finds;
};

void Collect(void* context, std::ptrdiff_t offset, std::uint64_t bits) {
  const Collector& c = *static_cast<const Collector*>(context);
  while (bits != 0) {
    const auto at = static_cast<std::size_t>(offset + __builtin_ctzll(bits));
    bits &= bits - 1;
    LookAtCandidate(c.data, c.size, at, c.base, *c.finds);
  }
}

// The start of the sequence that the byte at `at` belongs to, given that
// the bytes before it are well-formed: `at` itself, unless a lead within
// the three bytes before it announces a sequence that reaches it.
std::size_t SequenceStart(const std::uint8_t* data, std::size_t at) {
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    const std::uint8_t b = data[at - back];
    if (IsContinuation(b)) continue;
    return AnnouncedLength(b) > back ? at - back : at;
  }
  return at;
}

}  // namespace

TUtf8ScanResult FindInBuffer(TUtf8FactsScanFunction scan, const std::uint8_t* data,
                             std::size_t size, std::uint64_t base, TTextFinds& finds,
                             std::size_t& stop) {
  Collector collector = {data, size, base, &finds};
  std::size_t reported = size;
  const TUtf8ScanResult result = scan(data, size, {Collect, &collector}, reported);
  stop = size;
  if (result != usOther) return result;
  // Where the scan stopped looking, the bytes are looked at one by one up
  // to the break; after it, only NUL counts.
  const std::size_t from = SequenceStart(data, reported);
  stop = from + FirstInvalidUtf8(data + from, size - from);
  for (std::size_t at = reported; at < stop; ++at) LookAtCandidate(data, stop, at, base, finds);
  if (stop < size) {
    if (const void* nul = std::memchr(data + stop, 0, size - stop)) {
      Earlier(finds.nul, base + (static_cast<const std::uint8_t*>(nul) - data));
    }
  }
  return result;
}
