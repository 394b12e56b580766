// The reference scan: the table of utf8_scan.h read literally. Every faster
// implementation is tested against this one, so it stays as plain as the
// table itself.
#include "detect/utf8_kernels.h"

namespace {

// Per lead byte: how many bytes follow (0xFF: cannot begin a sequence) and
// the range of the first following byte. Further following bytes are always
// 80-BF. ED deliberately shares the row of E1-EF (no surrogate check).
struct LeadRule {
  std::uint8_t following;
  std::uint8_t firstLow;
  std::uint8_t firstHigh;
};

constexpr LeadRule RuleFor(unsigned lead) {
  if (lead < 0x80) return {0, 0, 0};
  if (lead < 0xC2) return {0xFF, 0, 0};
  if (lead < 0xE0) return {1, 0x80, 0xBF};
  if (lead == 0xE0) return {2, 0xA0, 0xBF};
  if (lead < 0xF0) return {2, 0x80, 0xBF};
  if (lead == 0xF0) return {3, 0x90, 0xBF};
  if (lead < 0xF4) return {3, 0x80, 0xBF};
  if (lead == 0xF4) return {3, 0x80, 0x8F};
  return {0xFF, 0, 0};
}

// Reads the table until the first sequence that breaks it; `stop` is where
// that sequence begins, or `size`.
TUtf8ScanResult ScanScalar(const std::uint8_t* data, std::size_t size, std::size_t& stop) {
  std::size_t p = 0;
  while (p < size && data[p] < 0x80) ++p;
  stop = size;
  if (p == size) return usAsciiOnly;
  while (p < size) {
    stop = p;
    const LeadRule rule = RuleFor(data[p]);
    if (rule.following == 0xFF) return usOther;
    if (rule.following == 0) {
      ++p;
      continue;
    }
    if (p + rule.following >= size) return usOther;  // cut off by the end
    const std::uint8_t first = data[p + 1];
    if (first < rule.firstLow || first > rule.firstHigh) return usOther;
    for (unsigned k = 2; k <= rule.following; ++k) {
      if (data[p + k] < 0x80 || data[p + k] > 0xBF) return usOther;
    }
    p += 1 + rule.following;
  }
  stop = size;
  return usUtf8;
}

}  // namespace

TUtf8ScanResult DetectUtf8Scalar(const std::uint8_t* data, std::size_t size) {
  std::size_t stop = 0;
  return ScanScalar(data, size, stop);
}

std::size_t FirstInvalidUtf8(const std::uint8_t* data, std::size_t size) {
  std::size_t stop = 0;
  ScanScalar(data, size, stop);
  return stop;
}
