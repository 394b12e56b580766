// The SSE2 scan, for every x86-64 processor: 64-byte blocks, four 16-byte
// vectors each. A block without a byte of 0x80 or above is passed over after
// one test; any other block is validated, and the scan returns at the first
// block that holds an error.
//
// SSE2 has no byte shuffle (that came with SSSE3), so the nibble tables of
// the AVX2 scan cannot be looked up here. The same rules are checked with
// comparisons instead, each rule on its own line below:
//   - a continuation byte stands exactly where a lead one, two or three
//     bytes back requires one (this covers too short, too long and a stray
//     continuation);
//   - C0, C1 and F5..FF never occur;
//   - after E0 the next byte is A0 or above, after F0 90 or above, after F4
//     8F or below (overlong forms and code points beyond U+10FFFF).
// ED gets no rule of its own: encoded surrogates are accepted.
#include "detect/utf8_kernels.h"

#ifdef ZSCHECK_HAVE_X86_KERNELS

#include <emmintrin.h>

#include <cstring>

namespace {

// Byte i of the result is the byte N places before byte i of input, the
// last bytes of previous coming in at the bottom.
template <int N>
inline __m128i Previous(__m128i input, __m128i previous) {
  return _mm_or_si128(_mm_slli_si128(input, N), _mm_srli_si128(previous, 16 - N));
}

inline __m128i Bytes(unsigned value) { return _mm_set1_epi8(static_cast<char>(value)); }

// A vector with a nonzero byte wherever a byte of input breaks the table,
// given the vector that came before it.
inline __m128i CheckVector(__m128i input, __m128i previous) {
  const __m128i previous1 = Previous<1>(input, previous);
  // Signed comparison: 80..BF are the bytes below -64 when read as signed.
  const __m128i isContinuation = _mm_cmplt_epi8(input, Bytes(0xC0));
  // The top bit survives the saturating subtraction exactly where the byte
  // one back is C0 or above, two back E0 or above, three back F0 or above.
  const __m128i mustBeContinuation = _mm_or_si128(
      _mm_subs_epu8(previous1, Bytes(0xC0 - 0x80)),
      _mm_or_si128(_mm_subs_epu8(Previous<2>(input, previous), Bytes(0xE0 - 0x80)),
                   _mm_subs_epu8(Previous<3>(input, previous), Bytes(0xF0 - 0x80))));
  const __m128i misplaced =
      _mm_and_si128(_mm_xor_si128(mustBeContinuation, isContinuation), Bytes(0x80));
  // Bytes that never occur: F5..FF survive subtracting F4; C0 and C1 agree
  // with C0 but for the lowest bit.
  const __m128i neverValid =
      _mm_or_si128(_mm_subs_epu8(input, Bytes(0xF4)),
                   _mm_cmpeq_epi8(_mm_and_si128(input, Bytes(0xFE)), Bytes(0xC0)));
  // Where the byte before is E0, F0 or F4, this byte's range is narrower.
  // Signed again: 80..9F are below A0, 80..8F below 90, 90..BF above 8F (and
  // ASCII is above 8F too, which is wrong there anyway).
  const __m128i outOfRange = _mm_or_si128(
      _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(previous1, Bytes(0xE0)),
                                 _mm_cmplt_epi8(input, Bytes(0xA0))),
                   _mm_and_si128(_mm_cmpeq_epi8(previous1, Bytes(0xF0)),
                                 _mm_cmplt_epi8(input, Bytes(0x90)))),
      _mm_and_si128(_mm_cmpeq_epi8(previous1, Bytes(0xF4)), _mm_cmpgt_epi8(input, Bytes(0x8F))));
  return _mm_or_si128(misplaced, _mm_or_si128(neverValid, outOfRange));
}

// Nonzero where the last bytes of input leave a sequence open: a lead of
// four bytes third from the end, of three or more second from the end, any
// lead last.
inline __m128i OpenAtEnd(__m128i input) {
  const __m128i limit = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                      static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1),
                                      static_cast<char>(0xC0 - 1));
  return _mm_subs_epu8(input, limit);
}

inline bool IsZero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF; }

struct Sse2Scan {
  __m128i previous = _mm_setzero_si128();  // the last vector validated, or zero after ASCII
  bool sawMultiByte = false;               // a block held a byte of 0x80 or above
};

// Takes one block of 64 bytes; false when it breaks the table. Whether the
// block before left a sequence open is asked only when this block is ASCII:
// nothing else needs it, and asking on every block costs a branch that text
// full of multi-byte characters mispredicts half of the time.
inline bool TakeBlock(const std::uint8_t* block, Sse2Scan& scan) {
  const __m128i* v = reinterpret_cast<const __m128i*>(block);
  const __m128i in0 = _mm_loadu_si128(v);
  const __m128i in1 = _mm_loadu_si128(v + 1);
  const __m128i in2 = _mm_loadu_si128(v + 2);
  const __m128i in3 = _mm_loadu_si128(v + 3);
  if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(in0, in1), _mm_or_si128(in2, in3))) == 0) {
    // ASCII cannot complete a sequence that the block before left open.
    if (!IsZero(OpenAtEnd(scan.previous))) return false;
    scan.previous = _mm_setzero_si128();
    return true;
  }
  scan.sawMultiByte = true;
  const __m128i errors =
      _mm_or_si128(_mm_or_si128(CheckVector(in0, scan.previous), CheckVector(in1, in0)),
                   _mm_or_si128(CheckVector(in2, in1), CheckVector(in3, in2)));
  if (!IsZero(errors)) return false;
  scan.previous = in3;
  return true;
}

}  // namespace

TUtf8ScanResult DetectUtf8Sse2(const std::uint8_t* data, std::size_t size) {
  Sse2Scan scan;
  std::size_t p = 0;
  while (size - p >= 64) {
    if (!TakeBlock(data + p, scan)) return usOther;
    p += 64;
  }
  if (p < size) {
    // The last bytes, padded with NUL: a sequence that the end cuts off then
    // meets an ASCII byte, which is an error like any other.
    std::uint8_t block[64] = {};
    std::memcpy(block, data + p, size - p);
    if (!TakeBlock(block, scan)) return usOther;
  }
  if (!IsZero(OpenAtEnd(scan.previous))) return usOther;
  return scan.sawMultiByte ? usUtf8 : usAsciiOnly;
}

#endif  // ZSCHECK_HAVE_X86_KERNELS
