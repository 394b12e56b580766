#include "app/result_lines.h"

#include <algorithm>

#include "platform/paths.h"
#include "platform/text.h"

namespace {

// Large enough that a run over many files adds a block rarely, small enough
// that the last, part-filled one costs little.
constexpr std::size_t kBlockSize = 1 << 20;

}  // namespace

TResultLines::TResultLines(std::uint32_t codePage, bool keep)
    : codePage_(codePage),
      keep_(keep),
      mark_(codePage == platform::kUtf8CodePage ? "\xEF\xBB\xBF" : "") {}

void TResultLines::push_back(const std::u16string& line) {
  if (!keep_) {
    ++count_;
    return;
  }
  // A line that might not fit goes into a new block: as bytes, a UTF-16
  // code unit takes at most four (GB18030).
  const std::size_t most = 4 * line.size() + 2;
  if (blocks_.empty() || blocks_.back().size() + most > blocks_.back().capacity()) {
    blocks_.emplace_back();
    blocks_.back().reserve(std::max(kBlockSize, most));
  }
  platform::AppendText(blocks_.back(), line, codePage_);
  blocks_.back() += "\r\n";
  ++count_;
}

void TResultLines::clear() {
  blocks_.clear();
  count_ = 0;
}

std::vector<std::string_view> TResultLines::Pieces() const {
  std::vector<std::string_view> pieces;
  pieces.reserve(blocks_.size() + 1);
  if (!mark_.empty()) pieces.emplace_back(mark_);
  for (const std::string& block : blocks_) pieces.emplace_back(block);
  return pieces;
}

std::string TResultLines::Bytes() const {
  std::string bytes;
  for (std::string_view piece : Pieces()) bytes += piece;
  return bytes;
}

namespace {

// Control characters a POSIX name can hold: C0 (the only ones Windows names
// can hold too), DEL and C1, which holds a one-byte CSI (U+009B), also as a
// raw byte of a name that is no UTF-8 (U+DC80 to U+DC9F give back the bytes
// 0x80 to 0x9F, which an 8-bit codeset reads as C1). Then the line and
// paragraph separators, where editors opened through xdg-open break a line,
// and the bidirectional embeddings, overrides and isolates, which make a
// shown line read otherwise than its bytes. Windows shows names with these
// as they are everywhere, so there the line does too.
bool IsControlInName(char16_t c) {
  if (c < 0x20) return true;
  if (!platform::NamesMaySteerTerminals()) return false;
  return (c >= 0x7F && c <= 0x9F) || (c >= 0xDC80 && c <= 0xDC9F) ||
         c == 0x2028 || c == 0x2029 ||   // line and paragraph separator
         (c >= 0x202A && c <= 0x202E) ||  // LRE, RLE, PDF, LRO, RLO
         (c >= 0x2066 && c <= 0x2069);    // LRI, RLI, FSI, PDI
}

}  // namespace

std::u16string ShownName(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= 0x20 && c < 0x7F) continue;
    if (IsControlInName(c)) c = u'?';
  }
  return text;
}

std::u16string ResultLine(TCharsetKind kind, const std::u16string& path) {
  return PathLine(KindNames[kind], path);
}

std::u16string PathLine(std::u16string_view word, const std::u16string& path) {
  // "Kind: " and the path in quotes. One file, one line: a control character
  // in a name (possible on POSIX) would split the line, forge another, or
  // steer the terminal.
  std::u16string line(word);
  const std::size_t start = line.size() + 3;
  line.reserve(start + path.size() + 1);
  line.append(u": \"").append(path).push_back(u'"');
  for (std::size_t i = start; i + 1 < line.size(); ++i) {
    const char16_t c = line[i];
    if (c >= 0x20 && c < 0x7F) continue;  // printable ASCII, most of every name
    if (IsControlInName(c)) line[i] = u'?';
  }
  return line;
}

