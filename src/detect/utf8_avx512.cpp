// The AVX-512 scan: the method of the AVX2 scan with one 64-byte vector per
// block, which halves the instructions per byte of validated text. A block
// without a byte of 0x80 or above is passed over after one test; any other
// block is validated with the lookup tables of utf8_lookup_tables.h, and the
// scan returns at the first block that holds an error.
//
// Only the functions marked with the avx512 target use AVX-512
// instructions, and DetectUtf8 calls this one only on processors with
// AVX-512 BW and VBMI. VBMI is not used here; asking for it leaves out the
// first AVX-512 generation, whose clock drops while 512-bit instructions run
// (for the rest of the program too), so that AVX2 is the safer choice there.
// As with AVX2, everything stays in registers, and the Windows build
// assembles this file with unaligned moves only.
#include "detect/utf8_kernels.h"

#ifdef ZSCHECK_HAVE_X86_KERNELS

#include <immintrin.h>

#include "detect/utf8_candidate_tables.h"
#include "detect/utf8_facts.h"
#include "detect/utf8_lookup_tables.h"

#define ZSCHECK_AVX512 __attribute__((target("avx512f,avx512bw")))
#define ZSCHECK_AVX512_INLINE __attribute__((target("avx512f,avx512bw"), always_inline)) inline

namespace {

using namespace utf8_lookup;

// All four 16-byte quarters hold the same table, as the byte shuffle looks
// up within each quarter. (The zero-masking forms of the intrinsics are
// used here and below only because gcc 12 warns about the unmasked ones.)
ZSCHECK_AVX512_INLINE __m512i LoadTable(const std::uint8_t (&table)[16]) {
  return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

// Byte i of the result is the byte N places before byte i of input, the
// last bytes of previous coming in at the bottom: the quarters are first
// moved up by one (the top quarter of previous coming in), then each
// quarter takes its last N bytes from there.
template <int N>
ZSCHECK_AVX512_INLINE __m512i Previous(__m512i input, __m512i previous) {
  return _mm512_alignr_epi8(input, _mm512_maskz_alignr_epi64(0xFF, input, previous, 6), 16 - N);
}

struct Avx512Tables {
  __m512i previousHigh, previousLow, currentHigh, lowNibble;
};

// A vector with a nonzero byte wherever a byte of input breaks the table,
// given the vector that came before it.
ZSCHECK_AVX512_INLINE __m512i CheckVector(__m512i input, __m512i previous, const Avx512Tables& t) {
  const __m512i previous1 = Previous<1>(input, previous);
  const __m512i byte1High = _mm512_shuffle_epi8(
      t.previousHigh, _mm512_and_si512(_mm512_srli_epi16(previous1, 4), t.lowNibble));
  const __m512i byte1Low =
      _mm512_shuffle_epi8(t.previousLow, _mm512_and_si512(previous1, t.lowNibble));
  const __m512i byte2High = _mm512_shuffle_epi8(
      t.currentHigh, _mm512_and_si512(_mm512_srli_epi16(input, 4), t.lowNibble));
  const __m512i pairErrors = _mm512_and_si512(_mm512_and_si512(byte1High, byte1Low), byte2High);
  // The top bit survives the saturating subtraction exactly where the byte
  // two back is E0 or above, or the byte three back F0 or above: there a
  // second continuation byte must follow, and nowhere else.
  const __m512i third =
      _mm512_subs_epu8(Previous<2>(input, previous), _mm512_set1_epi8(0xE0 - 0x80));
  const __m512i fourth =
      _mm512_subs_epu8(Previous<3>(input, previous), _mm512_set1_epi8(0xF0 - 0x80));
  const __m512i mustBeContinuation =
      _mm512_and_si512(_mm512_or_si512(third, fourth), _mm512_set1_epi8(static_cast<char>(0x80)));
  return _mm512_xor_si512(mustBeContinuation, pairErrors);
}

// The largest value of each byte of the last vector that leaves no sequence
// open at its end.
alignas(64) constexpr std::uint8_t kOpenLimit[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, kLastThirdMax, kLastSecondMax, kLastMax};

// No member initialisers: a constructor would not carry the avx512 target.
struct Avx512Scan {
  __m512i previous;   // the last vector validated, or zero after ASCII
  bool sawMultiByte;  // a block held a byte of 0x80 or above
};

// Whether the bytes validated so far end inside a sequence.
ZSCHECK_AVX512_INLINE bool IsOpen(const Avx512Scan& scan) {
  const __m512i open = _mm512_subs_epu8(scan.previous, _mm512_load_si512(kOpenLimit));
  return _mm512_test_epi8_mask(open, open) != 0;
}

enum class BlockKind { kBroken, kAscii, kValid };

// Takes one block of 64 bytes. Whether the block before left a sequence
// open is asked only when this block is ASCII, as in the AVX2 scan.
ZSCHECK_AVX512_INLINE BlockKind TakeBlock(__m512i input, Avx512Scan& scan, const Avx512Tables& t) {
  if (_mm512_movepi8_mask(input) == 0) {
    // ASCII cannot complete a sequence that the block before left open.
    if (IsOpen(scan)) return BlockKind::kBroken;
    scan.previous = _mm512_setzero_si512();
    return BlockKind::kAscii;
  }
  scan.sawMultiByte = true;
  const __m512i errors = CheckVector(input, scan.previous, t);
  if (_mm512_test_epi8_mask(errors, errors) != 0) return BlockKind::kBroken;
  scan.previous = input;
  return BlockKind::kValid;
}

// Takes a group of four blocks (256 bytes, aligned to 64) with one test for
// ASCII and one for errors. In text where multi-byte characters are sparse
// but everywhere (a few percent), single blocks are ASCII or not at random,
// and a branch per block mispredicts; a group of four almost never is all
// ASCII, so its branch is predictable, and the validator handles the ASCII
// blocks inside it like any other bytes.
ZSCHECK_AVX512_INLINE BlockKind TakeGroup(const std::uint8_t* group, Avx512Scan& scan,
                                          const Avx512Tables& t) {
  const __m512i a = _mm512_load_si512(group);
  const __m512i b = _mm512_load_si512(group + 64);
  const __m512i c = _mm512_load_si512(group + 128);
  const __m512i d = _mm512_load_si512(group + 192);
  const __m512i any = _mm512_or_si512(_mm512_or_si512(a, b), _mm512_or_si512(c, d));
  if (_mm512_movepi8_mask(any) == 0) {
    if (IsOpen(scan)) return BlockKind::kBroken;
    scan.previous = _mm512_setzero_si512();
    return BlockKind::kAscii;
  }
  scan.sawMultiByte = true;
  const __m512i errors =
      _mm512_or_si512(_mm512_or_si512(CheckVector(a, scan.previous, t), CheckVector(b, a, t)),
                      _mm512_or_si512(CheckVector(c, b, t), CheckVector(d, c, t)));
  if (_mm512_test_epi8_mask(errors, errors) != 0) return BlockKind::kBroken;
  scan.previous = d;
  return BlockKind::kValid;
}

// True when the 128 bytes at data, aligned to 64, are all ASCII.
ZSCHECK_AVX512_INLINE bool AllAscii128(const std::uint8_t* data) {
  const __m512i any = _mm512_or_si512(_mm512_load_si512(data), _mm512_load_si512(data + 64));
  return _mm512_movepi8_mask(any) == 0;
}

}  // namespace

ZSCHECK_AVX512 TUtf8ScanResult DetectUtf8Avx512(const std::uint8_t* data, std::size_t size) {
  const Avx512Tables tables = {LoadTable(kPreviousHigh), LoadTable(kPreviousLow),
                               LoadTable(kCurrentHigh), _mm512_set1_epi8(0x0F)};
  Avx512Scan scan = {_mm512_setzero_si512(), false};
  // Blocks are aligned to 64 bytes, as a 64-byte load that straddles two
  // cache lines costs as much as two (a third of the speed over ASCII).
  // Masked loads make this possible: the first block takes only the bytes
  // from data on, the last only those before data + size, and no byte
  // outside the buffer is read. The NUL bytes in place of the others are
  // ASCII; in front of the first byte they change nothing, after the last
  // they meet a cut sequence like any other ASCII byte would.
  const std::size_t skew = reinterpret_cast<std::uintptr_t>(data) % 64;
  const std::uint8_t* base = reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(data) - skew);
  const std::size_t end = skew + size;
  std::size_t p = 0;
  while (p < end) {
    if (p != 0 && end - p >= 256) {
      const BlockKind kind = TakeGroup(base + p, scan, tables);
      if (kind == BlockKind::kBroken) return usOther;
      p += 256;
      if (kind == BlockKind::kAscii) {
        while (end - p >= 128 && AllAscii128(base + p)) p += 128;
      }
      continue;
    }
    const bool whole = p != 0 && end - p >= 64;
    __m512i input;
    if (whole) {
      input = _mm512_load_si512(base + p);
    } else {
      __mmask64 present = ~std::uint64_t{0};
      if (p == 0) present <<= skew;
      if (end - p < 64) present &= ~std::uint64_t{0} >> (64 - (end - p));
      input = _mm512_maskz_loadu_epi8(present, base + p);
    }
    const BlockKind kind = TakeBlock(input, scan, tables);
    if (kind == BlockKind::kBroken) return usOther;
    p += 64;
    // ASCII comes in long runs, even in UTF-8 text: after an ASCII block,
    // pass over the run two blocks per test. Nothing is open here.
    if (kind == BlockKind::kAscii) {
      while (p < end && end - p >= 128 && AllAscii128(base + p)) p += 128;
    }
  }
  if (IsOpen(scan)) return usOther;
  return scan.sawMultiByte ? usUtf8 : usAsciiOnly;
}

// The facts scan (utf8_facts.h): the same blocks, groups and ASCII runs,
// with the candidates found in the same pass. Each byte is looked up in the
// classes of utf8_candidate_tables.h with VBMI's byte permutation, which
// reads a 128-byte table by the low seven bits of each byte: three lookups
// and an AND per vector, where the validation takes about eight steps of
// the same kind. NUL bytes are found by the smallest byte of a group. Only a
// block with a candidate goes to the sink.

#define ZSCHECK_AVX512_FACTS __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define ZSCHECK_AVX512_FACTS_INLINE \
  __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline

namespace {

constexpr utf8_candidates::HighTable kAsFirst = utf8_candidates::MakeHighTable<utf8_candidates::AsFirst>();
constexpr utf8_candidates::HighTable kAsSecond = utf8_candidates::MakeHighTable<utf8_candidates::AsSecond>();
constexpr utf8_candidates::HighTable kAsLast = utf8_candidates::MakeHighTable<utf8_candidates::AsLast>();

// Each class as the two 64-byte halves that the permutation chooses from.
struct Avx512Classes {
  __m512i firstLow, firstHigh, secondLow, secondHigh, lastLow, lastHigh;
};

ZSCHECK_AVX512_FACTS_INLINE __m512i Lookup(__m512i bytes, __m512i low, __m512i high) {
  return _mm512_permutex2var_epi8(low, bytes, high);
}

// The patterns in which each byte before a byte of input may stand one
// before the candidate. Every pattern has such a byte, and in most text
// none occurs in a whole group: the two other lookups are made only where
// one does. Only bytes of 0x80 or above are looked up: ASCII read as the
// byte 0x80 above it would stand in for C2, ED or BF ("m" as ED), and these
// come up everywhere.
ZSCHECK_AVX512_FACTS_INLINE __m512i SecondOf(__m512i input, __m512i previous,
                                             const Avx512Classes& c) {
  const __m512i previous1 = Previous<1>(input, previous);
  return _mm512_maskz_permutex2var_epi8(_mm512_movepi8_mask(previous1), c.secondLow, previous1,
                                        c.secondHigh);
}

// The errors as CheckVector finds them; `anySecond` collects SecondOf.
ZSCHECK_AVX512_FACTS_INLINE __m512i CheckVectorFacts(__m512i input, __m512i previous,
                                                     const Avx512Tables& t,
                                                     const Avx512Classes& c, __m512i& anySecond) {
  anySecond = _mm512_or_si512(anySecond, SecondOf(input, previous, c));
  // The compiler computes the bytes before input once for both.
  return CheckVector(input, previous, t);
}

// The patterns each byte of input may end, given the vector before it.
ZSCHECK_AVX512_FACTS_INLINE __m512i CandidatesOf(__m512i input, __m512i previous,
                                                 const Avx512Classes& c) {
  // The candidate too is looked up only where it is 0x80 or above; a match
  // of an ASCII byte two before it then breaks UTF-8, as
  // utf8_candidate_tables.h says.
  const __m512i last = _mm512_maskz_permutex2var_epi8(_mm512_movepi8_mask(input), c.lastLow,
                                                     input, c.lastHigh);
  return _mm512_ternarylogic_epi64(Lookup(Previous<2>(input, previous), c.firstLow, c.firstHigh),
                                   SecondOf(input, previous, c), last, 0x80);  // a & b & c
}

// The bytes of a block to hand over: a pattern ends there, or it is NUL.
ZSCHECK_AVX512_FACTS_INLINE std::uint64_t Flagged(__m512i input, __m512i candidates) {
  return _mm512_test_epi8_mask(candidates, candidates) | _mm512_testn_epi8_mask(input, input);
}

ZSCHECK_AVX512_FACTS_INLINE BlockKind TakeBlockFacts(__m512i input, Avx512Scan& scan,
                                                     const Avx512Tables& t,
                                                     const Avx512Classes& c,
                                                     std::uint64_t present,
                                                     const TCandidateSink& sink,
                                                     std::ptrdiff_t offset) {
  std::uint64_t flagged;
  if (_mm512_movepi8_mask(input) == 0) {
    if (IsOpen(scan)) return BlockKind::kBroken;
    scan.previous = _mm512_setzero_si512();
    flagged = _mm512_testn_epi8_mask(input, input) & present;
    if (flagged != 0) sink.take(sink.context, offset, flagged);
    return BlockKind::kAscii;
  }
  scan.sawMultiByte = true;
  __m512i anySecond = _mm512_setzero_si512();
  const __m512i errors = CheckVectorFacts(input, scan.previous, t, c, anySecond);
  if (_mm512_test_epi8_mask(errors, errors) != 0) return BlockKind::kBroken;
  flagged = _mm512_testn_epi8_mask(input, input);
  if (_mm512_test_epi8_mask(anySecond, anySecond) != 0) {
    flagged |= Flagged(input, CandidatesOf(input, scan.previous, c));
  }
  flagged &= present;
  if (flagged != 0) sink.take(sink.context, offset, flagged);
  scan.previous = input;
  return BlockKind::kValid;
}

ZSCHECK_AVX512_FACTS_INLINE BlockKind TakeGroupFacts(const std::uint8_t* group, Avx512Scan& scan,
                                                     const Avx512Tables& t,
                                                     const Avx512Classes& c,
                                                     const TCandidateSink& sink,
                                                     std::ptrdiff_t offset) {
  const __m512i in[4] = {_mm512_load_si512(group), _mm512_load_si512(group + 64),
                         _mm512_load_si512(group + 128), _mm512_load_si512(group + 192)};
  const __m512i any = _mm512_or_si512(_mm512_or_si512(in[0], in[1]), _mm512_or_si512(in[2], in[3]));
  const __m512i least =
      _mm512_min_epu8(_mm512_min_epu8(in[0], in[1]), _mm512_min_epu8(in[2], in[3]));
  if (_mm512_movepi8_mask(any) == 0) {
    if (IsOpen(scan)) return BlockKind::kBroken;
    scan.previous = _mm512_setzero_si512();
    if (_mm512_testn_epi8_mask(least, least) != 0) {
      for (int k = 0; k < 4; ++k) {
        const std::uint64_t nul = _mm512_testn_epi8_mask(in[k], in[k]);
        if (nul != 0) sink.take(sink.context, offset + 64 * k, nul);
      }
    }
    return BlockKind::kAscii;
  }
  scan.sawMultiByte = true;
  __m512i anySecond = _mm512_setzero_si512();
  const __m512i errors = _mm512_or_si512(
      _mm512_or_si512(CheckVectorFacts(in[0], scan.previous, t, c, anySecond),
                      CheckVectorFacts(in[1], in[0], t, c, anySecond)),
      _mm512_or_si512(CheckVectorFacts(in[2], in[1], t, c, anySecond),
                      CheckVectorFacts(in[3], in[2], t, c, anySecond)));
  if (_mm512_test_epi8_mask(errors, errors) != 0) return BlockKind::kBroken;
  if ((_mm512_test_epi8_mask(anySecond, anySecond) | _mm512_testn_epi8_mask(least, least)) != 0) {
    for (int k = 0; k < 4; ++k) {
      const __m512i before = k == 0 ? scan.previous : in[k - 1];
      const std::uint64_t flagged = Flagged(in[k], CandidatesOf(in[k], before, c));
      if (flagged != 0) sink.take(sink.context, offset + 64 * k, flagged);
    }
  }
  scan.previous = in[3];
  return BlockKind::kValid;
}

// True when the 128 bytes at data, aligned to 64, are all ASCII and none
// is NUL.
ZSCHECK_AVX512_FACTS_INLINE bool AllAsciiWithoutNul128(const std::uint8_t* data) {
  const __m512i a = _mm512_load_si512(data);
  const __m512i b = _mm512_load_si512(data + 64);
  const __m512i least = _mm512_min_epu8(a, b);
  return (_mm512_movepi8_mask(_mm512_or_si512(a, b)) |
          _mm512_testn_epi8_mask(least, least)) == 0;
}

}  // namespace

ZSCHECK_AVX512_FACTS TUtf8ScanResult DetectUtf8FactsAvx512(const std::uint8_t* data,
                                                           std::size_t size,
                                                           const TCandidateSink& sink,
                                                           std::size_t& reported) {
  const Avx512Tables tables = {LoadTable(kPreviousHigh), LoadTable(kPreviousLow),
                               LoadTable(kCurrentHigh), _mm512_set1_epi8(0x0F)};
  const Avx512Classes classes = {
      _mm512_load_si512(kAsFirst.bytes), _mm512_load_si512(kAsFirst.bytes + 64),
      _mm512_load_si512(kAsSecond.bytes), _mm512_load_si512(kAsSecond.bytes + 64),
      _mm512_load_si512(kAsLast.bytes), _mm512_load_si512(kAsLast.bytes + 64)};
  Avx512Scan scan = {_mm512_setzero_si512(), false};
  // Aligned blocks, as in DetectUtf8Avx512; the NUL bytes loaded in place
  // of those outside the buffer are left out of what is handed over.
  const std::size_t skew = reinterpret_cast<std::uintptr_t>(data) % 64;
  const std::uint8_t* base = reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(data) - skew);
  const std::size_t end = skew + size;
  const auto offsetOf = [skew](std::size_t p) {
    return static_cast<std::ptrdiff_t>(p) - static_cast<std::ptrdiff_t>(skew);
  };
  std::size_t p = 0;
  while (p < end) {
    if (p != 0 && end - p >= 256) {
      const BlockKind kind = TakeGroupFacts(base + p, scan, tables, classes, sink, offsetOf(p));
      if (kind == BlockKind::kBroken) {
        reported = p - skew;
        return usOther;
      }
      p += 256;
      if (kind == BlockKind::kAscii) {
        while (end - p >= 128 && AllAsciiWithoutNul128(base + p)) p += 128;
      }
      continue;
    }
    std::uint64_t present = ~std::uint64_t{0};
    if (p == 0) present <<= skew;
    if (end - p < 64) present &= ~std::uint64_t{0} >> (64 - (end - p));
    const __m512i input = present == ~std::uint64_t{0} ? _mm512_load_si512(base + p)
                                                       : _mm512_maskz_loadu_epi8(present, base + p);
    const BlockKind kind = TakeBlockFacts(input, scan, tables, classes, present, sink, offsetOf(p));
    if (kind == BlockKind::kBroken) {
      reported = p == 0 ? 0 : p - skew;
      return usOther;
    }
    p += 64;
    if (kind == BlockKind::kAscii) {
      while (p < end && end - p >= 128 && AllAsciiWithoutNul128(base + p)) p += 128;
    }
  }
  reported = size;
  if (IsOpen(scan)) return usOther;
  return scan.sawMultiByte ? usUtf8 : usAsciiOnly;
}

#endif  // ZSCHECK_HAVE_X86_KERNELS
