#include "app/compact_lines.h"

#include <algorithm>

#include "common/ustring.h"

namespace {

// Large enough that blocks are added rarely, small enough that the last,
// part-filled one costs little.
constexpr std::size_t kBlockSize = 1 << 20;

// Seven bits per byte, lowest first, the high bit set while more follow: 300 becomes 0xAC 0x02.
void AppendNumber(std::string& out, std::size_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<char>(0x80 | (n & 0x7F)));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
}

std::size_t TakeNumber(const std::string& in, std::size_t& at) {
  std::size_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[at++]);
    n |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return n;
  }
}

// UTF-8 of the units, a surrogate pair as the code point it makes, a lone
// surrogate as if it were a code point of its own.
void AppendUnits(std::string& out, std::u16string_view units) {
  // Most of every line is ASCII: a run of it is narrowed in one go.
  std::size_t ascii = 0;
  while (ascii < units.size() && units[ascii] < 0x80) ++ascii;
  const std::size_t at = out.size();
  out.resize(at + ascii);
  for (std::size_t i = 0; i < ascii; ++i) out[at + i] = static_cast<char>(units[i]);
  for (std::size_t i = ascii; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    AppendUtf8(out, c);
  }
}

// The units back from what AppendUnits wrote.
void TakeUnits(const std::string& in, std::size_t at, std::size_t end, std::u16string& out) {
  std::size_t ascii = at;
  while (ascii < end && static_cast<unsigned char>(in[ascii]) < 0x80) ++ascii;
  const std::size_t from = out.size();
  out.resize(from + (ascii - at));
  for (std::size_t i = at; i < ascii; ++i) out[from + (i - at)] = static_cast<unsigned char>(in[i]);
  at = ascii;
  while (at < end) {
    const auto lead = static_cast<unsigned char>(in[at]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++at;
      continue;
    }
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(in[at + k]) & 0x3F);
    at += length;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
}

}  // namespace

void TCompactLines::push_back(const std::u16string& line) {
  const std::size_t shared =
      static_cast<std::size_t>(std::mismatch(line.begin(), line.begin() + std::min(line.size(), last_.size()),
                                             last_.begin()).first - line.begin());
  std::string& record = record_;
  record.clear();
  AppendUnits(record, std::u16string_view(line).substr(shared));
  const std::size_t restSize = record.size();
  AppendNumber(record, shared);
  AppendNumber(record, restSize);
  const std::size_t size = record.size();
  // A record never spans two blocks, and a block never outgrows its reservation; a record above
  // kBlockSize gets a block of its own size.
  if (blocks_.empty() || blocks_.back().size() + size > blocks_.back().capacity()) {
    blocks_.emplace_back();
    blocks_.back().reserve(std::max(kBlockSize, size));
  }
  // The two numbers first, then the rest of the line.
  blocks_.back().append(record, restSize, size - restSize).append(record, 0, restSize);
  last_ = line;
  ++count_;
}

void TCompactLines::ForEach(const std::function<void(const std::u16string&)>& take) const {
  // Lives across blocks, because a block's first record may share its prefix with the previous
  // block's last line.
  std::u16string line;
  for (const std::string& block : blocks_) {
    std::size_t at = 0;
    while (at < block.size()) {
      const std::size_t shared = TakeNumber(block, at);
      const std::size_t length = TakeNumber(block, at);
      line.resize(shared);
      TakeUnits(block, at, at + length, line);
      at += length;
      // The same buffer is reused for the next line, so `take` must copy what it keeps.
      take(line);
    }
  }
}
