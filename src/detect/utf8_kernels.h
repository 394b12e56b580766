// The implementations behind DetectUtf8, each callable on its own so that
// tests can hold every one against the reference and benchmarks can time
// each one.
//
// All of them give exactly the result of DetectUtf8Scalar for every buffer
// (the table in utf8_scan.h). They differ only in speed and in what the
// processor must offer: the SIMD ones exist on x86-64 builds only, and the
// AVX2 and AVX-512 ones may be called only where Utf8Kernels() marks them
// usable. None reads a byte outside the buffer.
//
// Error contract: none; every function is total over any buffer, including
// an empty one (data may then be null).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "detect/utf8_scan.h"

using TUtf8ScanFunction = TUtf8ScanResult (*)(const std::uint8_t* data, std::size_t size);

// The reference: the table read literally, one byte after the other. Slow,
// obvious, and the judge of every other implementation.
TUtf8ScanResult DetectUtf8Scalar(const std::uint8_t* data, std::size_t size);

// Where the reference stops: the offset at which the first sequence that is
// not well-formed begins (a byte that cannot begin one, or the lead of a
// sequence whose following bytes break the table or are cut off by the
// end); `size` for a well-formed buffer. Called once per file, on the one
// chunk a fast scan has already found broken.
std::size_t FirstInvalidUtf8(const std::uint8_t* data, std::size_t size);

// Any processor: skips ASCII eight bytes at a time, checks each multi-byte
// sequence on its own.
TUtf8ScanResult DetectUtf8Portable(const std::uint8_t* data, std::size_t size);

#if defined(__x86_64__) && defined(__SSE2__)
#define ZSCHECK_HAVE_X86_KERNELS 1

// Every x86-64 processor: 64-byte blocks of four 16-byte vectors.
TUtf8ScanResult DetectUtf8Sse2(const std::uint8_t* data, std::size_t size);

// Processors with AVX2 only: 64-byte blocks of two 32-byte vectors.
TUtf8ScanResult DetectUtf8Avx2(const std::uint8_t* data, std::size_t size);

// Processors with AVX-512 BW and VBMI only: 64-byte blocks in one vector,
// aligned to 64 bytes.
TUtf8ScanResult DetectUtf8Avx512(const std::uint8_t* data, std::size_t size);
#endif

struct TUtf8Kernel {
  const char* name;        // short name for test and benchmark output
  TUtf8ScanFunction scan;  // the implementation
  bool usable;             // this processor can run it
};

// Every implementation built for this target, the reference first and the
// fastest last; the processor is asked once.
const std::vector<TUtf8Kernel>& Utf8Kernels();
