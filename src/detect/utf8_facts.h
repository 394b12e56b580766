// The UTF-8 scan that also finds what the facts look for inside text
// (file_facts.h): NUL bytes, encoded surrogates and the suspects. Internal to
// detect/.
//
// Looking at every byte with scalar code would cost more than the scan
// itself, so the vector scans test each byte against the patterns below in
// the same pass as the validation and hand over only the 64-byte blocks in
// which a byte passes (its candidates); scalar code then looks at those
// bytes alone (LookAtCandidate). A candidate is the last byte of one of
//
//   00                                  a NUL byte
//   C2 80..9F                           a C1 control
//   ED A0..BF                           an encoded surrogate half (its first two bytes)
//   EF BF BD                            U+FFFD
//   E2 80 AA..AE, E2 81 A6..A9          a bidirectional control
//   C3 82|83|A2, then C2|C5|C6|CB|E2    a double encoding (Â, Ã or â, then the
//                                       lead of what windows-1252 makes of a
//                                       continuation byte)
//
// A scan may hand over more bytes than these, never fewer: the scalar look
// decides. Every pattern but the double encoding is one character, and
// chunks and ranges end on character boundaries, so only a double encoding
// can begin in one buffer and end in the next; the callers look at that
// seam themselves (DoubleEncodingFollows).
//
// Error contract: none; every function is total over any buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "detect/file_facts.h"
#include "detect/utf8_kernels.h"
#include "detect/utf8_scan.h"

// Takes the candidates of one block: bit i of `bits` stands for the byte at
// `offset` + i of the buffer scanned. `offset` is negative for the first
// block of a scan that aligns its loads; bits of bytes outside the buffer
// are clear.
struct TCandidateSink {
  void (*take)(void* context, std::ptrdiff_t offset, std::uint64_t bits);
  void* context;
};

// The answer of DetectUtf8 for the buffer; every candidate before `reported`
// has gone to `sink`. `reported` is `size` unless the answer is usOther; then
// the bytes from `reported` on were not looked at (it lies at most three
// bytes beyond the start of the first sequence that is not well-formed, or
// before it).
using TUtf8FactsScanFunction = TUtf8ScanResult (*)(const std::uint8_t* data, std::size_t size,
                                                   const TCandidateSink& sink,
                                                   std::size_t& reported);

// The reference: the patterns tested at every byte, exactly, up to the
// first sequence that is not well-formed.
TUtf8ScanResult DetectUtf8FactsScalar(const std::uint8_t* data, std::size_t size,
                                      const TCandidateSink& sink, std::size_t& reported);
// Any processor: the ASCII skip of the portable scan, eight bytes at a time,
// also looking for NUL; each multi-byte character tested on its own.
TUtf8ScanResult DetectUtf8FactsPortable(const std::uint8_t* data, std::size_t size,
                                        const TCandidateSink& sink, std::size_t& reported);
#ifdef ZSCHECK_HAVE_X86_KERNELS
TUtf8ScanResult DetectUtf8FactsAvx2(const std::uint8_t* data, std::size_t size,
                                    const TCandidateSink& sink, std::size_t& reported);
TUtf8ScanResult DetectUtf8FactsAvx512(const std::uint8_t* data, std::size_t size,
                                      const TCandidateSink& sink, std::size_t& reported);
#endif

struct TUtf8FactsKernel {
  const char* name;
  TUtf8FactsScanFunction scan;
  bool usable;
};

// Every facts scan built for this target, the reference first and the
// fastest last. (Processors with SSE2 alone use the portable one.)
const std::vector<TUtf8FactsKernel>& Utf8FactsKernels();

// The fastest facts scan this processor offers; the processor is asked
// once.
TUtf8FactsScanFunction FastestUtf8FactsScan();

// The first of each thing found, as offsets of their first byte.
struct TTextFinds {
  std::optional<std::uint64_t> nul;
  std::optional<std::uint64_t> surrogate;
  std::array<std::optional<std::uint64_t>, kSuspectCount> suspects{};

  // Keeps the earlier of each.
  void Merge(const TTextFinds& other);
  // Suspects and surrogates, all but NUL.
  void ForgetText();
};

// Looks at the byte data[at], a candidate, and records in `finds` (at
// `base` + their offset) what it ends: only whole, well-formed characters
// before `end`, so that a sequence the text breaks in is none. Bytes before
// data[0] are unknown: a pattern that begins before the buffer is not found
// here.
void LookAtCandidate(const std::uint8_t* data, std::size_t end, std::size_t at,
                     std::uint64_t base, TTextFinds& finds);

// Whether the character at data[0] (of `size` bytes) is what windows-1252
// or Latin-1 read as one character make of a continuation byte when
// encoded again in UTF-8: the second half of a double encoding.
bool DoubleEncodingFollows(const std::uint8_t* data, std::size_t size);

// Whether data ends with Â, Ã or â (C3 82, C3 83, C3 A2), the first half of
// a double encoding that the next buffer may complete.
bool EndsWithDoubleEncodingLead(const std::uint8_t* data, std::size_t size);

// The facts scan of one buffer by `scan`, as the classification uses it:
// the answer; where the first sequence that is not well-formed begins
// (`stop`, `size` when none does); what the well-formed part before `stop`
// holds, and the first NUL byte of the whole buffer, into `finds` at `base`
// + their offset. The buffer ends on a character boundary or is all there
// is.
TUtf8ScanResult FindInBuffer(TUtf8FactsScanFunction scan, const std::uint8_t* data,
                             std::size_t size, std::uint64_t base, TTextFinds& finds,
                             std::size_t& stop);
