// The UTF-8 scan of a file's bytes.
//
// Well-formed here follows this table, which differs from strict UTF-8 in
// one respect: encoded surrogate halves (ED A0 80 to ED BF BF) count as
// well-formed. A sequence cut off by the end of the buffer is not.
//
//   lead byte  following  first following  further following
//   00-7F      0          -                -
//   80-C1      cannot begin a sequence
//   C2-DF      1          80-BF            -
//   E0         2          A0-BF            80-BF
//   E1-EF      2          80-BF            80-BF
//   F0         3          90-BF            80-BF
//   F1-F3      3          80-BF            80-BF
//   F4         3          80-8F            80-BF
//   F5-FF      cannot begin a sequence
//
// Pure functions over bytes: no I/O, no code page, NUL bytes are bytes.
// DetectUtf8 runs the fastest implementation this processor offers
// (utf8_kernels.h); each gives exactly the result of the table.
#pragma once

#include <cstddef>
#include <cstdint>

enum TUtf8ScanResult : std::uint8_t {
  usAsciiOnly,  // every byte below 0x80 (also an empty buffer)
  usUtf8,       // well-formed, and at least one byte 0x80 or above
  usOther,      // anything else
};

TUtf8ScanResult DetectUtf8(const std::uint8_t* data, std::size_t size);
