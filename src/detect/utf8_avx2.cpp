// The AVX2 scan: 64-byte blocks, two 32-byte vectors each. A block without a
// byte of 0x80 or above is passed over after one test; any other block is
// validated with the lookup tables of utf8_lookup_tables.h. The scan returns
// at the first block that holds an error.
//
// Only the functions marked with the avx2 target use AVX2 instructions; the
// rest of the program stays baseline x86-64, and DetectUtf8 calls this one
// only where the processor has AVX2. Everything here is inlined into the one
// exported function and kept in registers: gcc for 64-bit Windows does not
// align the stack to 32 bytes for spilled vectors, which is why the Windows
// build also assembles this file with unaligned moves only.
#include "detect/utf8_kernels.h"

#ifdef ZSCHECK_HAVE_X86_KERNELS

#include <immintrin.h>

#include <cstring>

#include "detect/utf8_candidate_tables.h"
#include "detect/utf8_facts.h"
#include "detect/utf8_lookup_tables.h"

#define ZSCHECK_AVX2 __attribute__((target("avx2")))
#define ZSCHECK_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace {

using namespace utf8_lookup;

// Both 16-byte halves hold the same table, as the byte shuffle looks up
// within each half.
ZSCHECK_AVX2_INLINE __m256i LoadTable(const std::uint8_t (&table)[16]) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

// The bytes of input moved up by N places, the last N bytes of previous
// coming in at the bottom: byte i of the result is the byte N places before
// byte i of input.
template <int N>
ZSCHECK_AVX2_INLINE __m256i Previous(__m256i input, __m256i previous) {
  return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

struct Avx2Tables {
  __m256i previousHigh, previousLow, currentHigh, lowNibble;
};

// A vector with a nonzero byte wherever a byte of input breaks the table,
// given the vector that came before it.
ZSCHECK_AVX2_INLINE __m256i CheckVector(__m256i input, __m256i previous, const Avx2Tables& t) {
  const __m256i previous1 = Previous<1>(input, previous);
  const __m256i byte1High = _mm256_shuffle_epi8(
      t.previousHigh, _mm256_and_si256(_mm256_srli_epi16(previous1, 4), t.lowNibble));
  const __m256i byte1Low =
      _mm256_shuffle_epi8(t.previousLow, _mm256_and_si256(previous1, t.lowNibble));
  const __m256i byte2High = _mm256_shuffle_epi8(
      t.currentHigh, _mm256_and_si256(_mm256_srli_epi16(input, 4), t.lowNibble));
  const __m256i pairErrors = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
  // Saturating subtraction leaves the top bit set exactly where the byte two
  // back is E0 or above, or the byte three back F0 or above: there a second
  // continuation byte must follow, and nowhere else.
  const __m256i third = _mm256_subs_epu8(Previous<2>(input, previous), _mm256_set1_epi8(0xE0 - 0x80));
  const __m256i fourth = _mm256_subs_epu8(Previous<3>(input, previous), _mm256_set1_epi8(0xF0 - 0x80));
  const __m256i mustBeContinuation =
      _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(mustBeContinuation, pairErrors);
}

// Nonzero where the last bytes of input leave a sequence open.
ZSCHECK_AVX2_INLINE __m256i OpenAtEnd(__m256i input) {
  const __m256i limit = _mm256_setr_epi8(
      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(kLastThirdMax),
      static_cast<char>(kLastSecondMax), static_cast<char>(kLastMax));
  return _mm256_subs_epu8(input, limit);
}

// No member initialisers: a constructor would not carry the avx2 target.
struct Avx2Scan {
  __m256i previous;   // the last vector validated, or zero after ASCII
  bool sawMultiByte;  // a block held a byte of 0x80 or above
};

// Whether the bytes validated so far end inside a sequence.
ZSCHECK_AVX2_INLINE bool IsOpen(const Avx2Scan& scan) {
  const __m256i open = OpenAtEnd(scan.previous);
  return !_mm256_testz_si256(open, open);
}

enum class BlockKind { kBroken, kAscii, kValid };

// Takes one block of 64 bytes. Whether the block before left a sequence
// open is asked only when this block is ASCII (nothing else needs it, and
// asking on every block costs a branch that text full of multi-byte
// characters mispredicts half of the time).
ZSCHECK_AVX2_INLINE BlockKind TakeBlock(const std::uint8_t* block, Avx2Scan& scan,
                                        const Avx2Tables& t) {
  const __m256i in0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
  const __m256i in1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
  if (_mm256_movemask_epi8(_mm256_or_si256(in0, in1)) == 0) {
    // ASCII cannot complete a sequence that the block before left open.
    if (IsOpen(scan)) return BlockKind::kBroken;
    scan.previous = _mm256_setzero_si256();
    return BlockKind::kAscii;
  }
  scan.sawMultiByte = true;
  const __m256i errors =
      _mm256_or_si256(CheckVector(in0, scan.previous, t), CheckVector(in1, in0, t));
  if (!_mm256_testz_si256(errors, errors)) return BlockKind::kBroken;
  scan.previous = in1;
  return BlockKind::kValid;
}

// Takes a group of four blocks (256 bytes) with one test for ASCII and one
// for errors. In text where multi-byte characters are sparse but everywhere
// (a few percent), single blocks are ASCII or not at random, and a branch
// per block mispredicts; a group of four almost never is all ASCII, so its
// branch is predictable, and the validator handles the ASCII blocks inside
// it like any other bytes.
ZSCHECK_AVX2_INLINE BlockKind TakeGroup(const std::uint8_t* group, Avx2Scan& scan,
                                        const Avx2Tables& t) {
  const __m256i* v = reinterpret_cast<const __m256i*>(group);
  __m256i in[8];
  for (int i = 0; i < 8; ++i) in[i] = _mm256_loadu_si256(v + i);
  __m256i any = in[0];
  for (int i = 1; i < 8; ++i) any = _mm256_or_si256(any, in[i]);
  if (_mm256_movemask_epi8(any) == 0) {
    if (IsOpen(scan)) return BlockKind::kBroken;
    scan.previous = _mm256_setzero_si256();
    return BlockKind::kAscii;
  }
  scan.sawMultiByte = true;
  __m256i errors = CheckVector(in[0], scan.previous, t);
  for (int i = 1; i < 8; ++i) errors = _mm256_or_si256(errors, CheckVector(in[i], in[i - 1], t));
  if (!_mm256_testz_si256(errors, errors)) return BlockKind::kBroken;
  scan.previous = in[7];
  return BlockKind::kValid;
}

// True when the 128 bytes at data are all ASCII.
ZSCHECK_AVX2_INLINE bool AllAscii128(const std::uint8_t* data) {
  const __m256i* v = reinterpret_cast<const __m256i*>(data);
  const __m256i any = _mm256_or_si256(
      _mm256_or_si256(_mm256_loadu_si256(v), _mm256_loadu_si256(v + 1)),
      _mm256_or_si256(_mm256_loadu_si256(v + 2), _mm256_loadu_si256(v + 3)));
  return _mm256_movemask_epi8(any) == 0;
}

}  // namespace

ZSCHECK_AVX2 TUtf8ScanResult DetectUtf8Avx2(const std::uint8_t* data, std::size_t size) {
  const Avx2Tables tables = {LoadTable(kPreviousHigh), LoadTable(kPreviousLow),
                             LoadTable(kCurrentHigh), _mm256_set1_epi8(0x0F)};
  Avx2Scan scan = {_mm256_setzero_si256(), false};
  std::size_t p = 0;
  while (size - p >= 64) {
    const bool group = size - p >= 256;
    const BlockKind kind =
        group ? TakeGroup(data + p, scan, tables) : TakeBlock(data + p, scan, tables);
    if (kind == BlockKind::kBroken) return usOther;
    p += group ? 256 : 64;
    // ASCII comes in long runs, even in UTF-8 text: after an ASCII block,
    // pass over the run two blocks per test. Nothing is open here.
    if (kind == BlockKind::kAscii) {
      while (size - p >= 128 && AllAscii128(data + p)) p += 128;
    }
  }
  if (p < size) {
    // The last bytes, padded with NUL: a sequence that the end cuts off then
    // meets an ASCII byte, which is an error like any other.
    std::uint8_t block[64] = {};
    std::memcpy(block, data + p, size - p);
    if (TakeBlock(block, scan, tables) == BlockKind::kBroken) return usOther;
  }
  if (IsOpen(scan)) return usOther;
  return scan.sawMultiByte ? usUtf8 : usAsciiOnly;
}

// The facts scan (utf8_facts.h): the same blocks, groups and ASCII runs,
// with the candidates found in the same pass. Each class of
// utf8_candidate_tables.h is two byte shuffles by nibble and an AND; NUL
// bytes are found by the smallest byte of a group. Only a block with a
// candidate goes to the sink.

namespace {

struct Avx2Classes {
  __m256i firstHigh, firstLow, secondHigh, secondLow, lastHigh, lastLow;
};

ZSCHECK_AVX2_INLINE __m256i ClassOf(__m256i bytes, __m256i high, __m256i low, __m256i lowNibble) {
  return _mm256_and_si256(
      _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowNibble)),
      _mm256_shuffle_epi8(low, _mm256_and_si256(bytes, lowNibble)));
}

// The patterns in which each byte before a byte of input may stand one
// before the candidate. Every pattern has such a byte, and in most text
// none occurs in a whole group: the two other lookups are made only where
// one does.
ZSCHECK_AVX2_INLINE __m256i SecondOf(__m256i input, __m256i previous, const Avx2Tables& t,
                                     const Avx2Classes& c) {
  return ClassOf(Previous<1>(input, previous), c.secondHigh, c.secondLow, t.lowNibble);
}

// The errors as CheckVector finds them; `anySecond` collects SecondOf.
ZSCHECK_AVX2_INLINE __m256i CheckVectorFacts(__m256i input, __m256i previous, const Avx2Tables& t,
                                             const Avx2Classes& c, __m256i& anySecond) {
  anySecond = _mm256_or_si256(anySecond, SecondOf(input, previous, t, c));
  // The compiler computes the bytes before input once for both.
  return CheckVector(input, previous, t);
}

// The patterns each byte of input may end, given the vector before it.
ZSCHECK_AVX2_INLINE __m256i CandidatesOf(__m256i input, __m256i previous, const Avx2Tables& t,
                                         const Avx2Classes& c) {
  return _mm256_and_si256(
      _mm256_and_si256(ClassOf(Previous<2>(input, previous), c.firstHigh, c.firstLow, t.lowNibble),
                       SecondOf(input, previous, t, c)),
      ClassOf(input, c.lastHigh, c.lastLow, t.lowNibble));
}

// A bit per byte of the two vectors that is zero.
ZSCHECK_AVX2_INLINE std::uint64_t ZeroBytes(__m256i low, __m256i high) {
  const __m256i zero = _mm256_setzero_si256();
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero))) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(
             _mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero))))
             << 32;
}

ZSCHECK_AVX2_INLINE std::uint64_t NonzeroBytes(__m256i low, __m256i high) {
  return ~ZeroBytes(low, high);
}

ZSCHECK_AVX2_INLINE bool HasZeroByte(__m256i v) {
  return _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())) != 0;
}

// One block of 64 bytes; `present` marks the bytes that belong to the
// buffer (the last block is a copy padded with NUL).
ZSCHECK_AVX2_INLINE BlockKind TakeBlockFacts(const std::uint8_t* block, Avx2Scan& scan,
                                             const Avx2Tables& t, const Avx2Classes& c,
                                             std::uint64_t present, const TCandidateSink& sink,
                                             std::ptrdiff_t offset) {
  const __m256i in0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
  const __m256i in1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
  std::uint64_t flagged;
  if (_mm256_movemask_epi8(_mm256_or_si256(in0, in1)) == 0) {
    if (IsOpen(scan)) return BlockKind::kBroken;
    scan.previous = _mm256_setzero_si256();
    flagged = ZeroBytes(in0, in1) & present;
    if (flagged != 0) sink.take(sink.context, offset, flagged);
    return BlockKind::kAscii;
  }
  scan.sawMultiByte = true;
  __m256i anySecond = _mm256_setzero_si256();
  const __m256i errors = _mm256_or_si256(CheckVectorFacts(in0, scan.previous, t, c, anySecond),
                                         CheckVectorFacts(in1, in0, t, c, anySecond));
  if (!_mm256_testz_si256(errors, errors)) return BlockKind::kBroken;
  flagged = ZeroBytes(in0, in1);
  if (!_mm256_testz_si256(anySecond, anySecond)) {
    flagged |= NonzeroBytes(CandidatesOf(in0, scan.previous, t, c), CandidatesOf(in1, in0, t, c));
  }
  flagged &= present;
  if (flagged != 0) sink.take(sink.context, offset, flagged);
  scan.previous = in1;
  return BlockKind::kValid;
}

ZSCHECK_AVX2_INLINE BlockKind TakeGroupFacts(const std::uint8_t* group, Avx2Scan& scan,
                                             const Avx2Tables& t, const Avx2Classes& c,
                                             const TCandidateSink& sink, std::ptrdiff_t offset) {
  const __m256i* v = reinterpret_cast<const __m256i*>(group);
  __m256i in[8];
  for (int i = 0; i < 8; ++i) in[i] = _mm256_loadu_si256(v + i);
  __m256i any = in[0];
  __m256i least = in[0];
  for (int i = 1; i < 8; ++i) {
    any = _mm256_or_si256(any, in[i]);
    least = _mm256_min_epu8(least, in[i]);
  }
  if (_mm256_movemask_epi8(any) == 0) {
    if (IsOpen(scan)) return BlockKind::kBroken;
    scan.previous = _mm256_setzero_si256();
    if (HasZeroByte(least)) {
      for (int k = 0; k < 4; ++k) {
        const std::uint64_t nul = ZeroBytes(in[2 * k], in[2 * k + 1]);
        if (nul != 0) sink.take(sink.context, offset + 64 * k, nul);
      }
    }
    return BlockKind::kAscii;
  }
  scan.sawMultiByte = true;
  __m256i anySecond = _mm256_setzero_si256();
  __m256i errors = CheckVectorFacts(in[0], scan.previous, t, c, anySecond);
  for (int i = 1; i < 8; ++i) {
    errors = _mm256_or_si256(errors, CheckVectorFacts(in[i], in[i - 1], t, c, anySecond));
  }
  if (!_mm256_testz_si256(errors, errors)) return BlockKind::kBroken;
  if (!_mm256_testz_si256(anySecond, anySecond) || HasZeroByte(least)) {
    for (int k = 0; k < 4; ++k) {
      const __m256i before = k == 0 ? scan.previous : in[2 * k - 1];
      const std::uint64_t flagged =
          NonzeroBytes(CandidatesOf(in[2 * k], before, t, c),
                       CandidatesOf(in[2 * k + 1], in[2 * k], t, c)) |
          ZeroBytes(in[2 * k], in[2 * k + 1]);
      if (flagged != 0) sink.take(sink.context, offset + 64 * k, flagged);
    }
  }
  scan.previous = in[7];
  return BlockKind::kValid;
}

// True when the 128 bytes at data are all ASCII and none is NUL.
ZSCHECK_AVX2_INLINE bool AllAsciiWithoutNul128(const std::uint8_t* data) {
  const __m256i* v = reinterpret_cast<const __m256i*>(data);
  const __m256i a = _mm256_loadu_si256(v);
  const __m256i b = _mm256_loadu_si256(v + 1);
  const __m256i c = _mm256_loadu_si256(v + 2);
  const __m256i d = _mm256_loadu_si256(v + 3);
  const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
  const __m256i least = _mm256_min_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(c, d));
  return _mm256_movemask_epi8(any) == 0 && !HasZeroByte(least);
}

ZSCHECK_AVX2_INLINE __m256i LoadNibbles(const std::uint8_t (&table)[16]) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

}  // namespace

ZSCHECK_AVX2 TUtf8ScanResult DetectUtf8FactsAvx2(const std::uint8_t* data, std::size_t size,
                                                 const TCandidateSink& sink,
                                                 std::size_t& reported) {
  using namespace utf8_candidates;
  const Avx2Tables tables = {LoadTable(kPreviousHigh), LoadTable(kPreviousLow),
                             LoadTable(kCurrentHigh), _mm256_set1_epi8(0x0F)};
  const Avx2Classes classes = {LoadNibbles(kFirstNibbles.high), LoadNibbles(kFirstNibbles.low),
                               LoadNibbles(kSecondNibbles.high), LoadNibbles(kSecondNibbles.low),
                               LoadNibbles(kLastNibbles.high), LoadNibbles(kLastNibbles.low)};
  Avx2Scan scan = {_mm256_setzero_si256(), false};
  std::size_t p = 0;
  while (size - p >= 64) {
    const bool group = size - p >= 256;
    const auto offset = static_cast<std::ptrdiff_t>(p);
    const BlockKind kind =
        group ? TakeGroupFacts(data + p, scan, tables, classes, sink, offset)
              : TakeBlockFacts(data + p, scan, tables, classes, ~std::uint64_t{0}, sink, offset);
    if (kind == BlockKind::kBroken) {
      reported = p;
      return usOther;
    }
    p += group ? 256 : 64;
    if (kind == BlockKind::kAscii) {
      while (size - p >= 128 && AllAsciiWithoutNul128(data + p)) p += 128;
    }
  }
  if (p < size) {
    std::uint8_t block[64] = {};
    std::memcpy(block, data + p, size - p);
    const std::uint64_t present = ~std::uint64_t{0} >> (64 - (size - p));
    if (TakeBlockFacts(block, scan, tables, classes, present, sink,
                       static_cast<std::ptrdiff_t>(p)) == BlockKind::kBroken) {
      reported = p;
      return usOther;
    }
  }
  reported = size;
  if (IsOpen(scan)) return usOther;
  return scan.sawMultiByte ? usUtf8 : usAsciiOnly;
}

#endif  // ZSCHECK_HAVE_X86_KERNELS
