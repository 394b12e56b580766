#include "app/result_lines.h"

#include <algorithm>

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
