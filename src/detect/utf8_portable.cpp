// The scan for processors without a SIMD implementation here. Text is mostly
// ASCII even where it is UTF-8, so the speed lies in passing over ASCII
// eight bytes at a time; each multi-byte sequence is then checked on its own
// and the skipping resumes right after it.
#include <cstring>

#include "detect/utf8_kernels.h"

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed sequence that begins at data[0], or 0 when
// the bytes there break the table or the sequence is cut by the end.
// data[0] is 0x80 or above.
std::size_t SequenceLength(const std::uint8_t* data, std::size_t available) {
  const unsigned lead = data[0];
  if (lead < 0xC2 || lead > 0xF4) return 0;  // continuation, overlong C0/C1, beyond U+10FFFF
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (available < length) return 0;
  // The first following byte carries the range checks that rule out overlong
  // forms (E0, F0) and code points beyond U+10FFFF (F4). ED has none: encoded
  // surrogates are accepted.
  const unsigned first = data[1];
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (first < low || first > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!IsContinuation(data[k])) return 0;
  }
  return length;
}

}  // namespace

TUtf8ScanResult DetectUtf8Portable(const std::uint8_t* data, std::size_t size) {
  bool sawMultiByte = false;
  std::size_t p = 0;
  for (;;) {
    // memcpy is the alignment-safe word load; compilers turn it into one move.
    while (size - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, data + p, sizeof word);
      if (word & kHighBits) break;
      p += 8;
    }
    while (p < size && data[p] < 0x80) ++p;
    if (p == size) return sawMultiByte ? usUtf8 : usAsciiOnly;
    const std::size_t length = SequenceLength(data + p, size - p);
    if (length == 0) return usOther;
    sawMultiByte = true;
    p += length;
  }
}
