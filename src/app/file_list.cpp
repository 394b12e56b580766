#include "app/file_list.h"

#include "platform/text.h"

namespace {

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// UTF-16 code units as they stand; an odd last byte makes no unit and is
// dropped.
std::u16string Utf16(std::string_view bytes, bool bigEndian) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    text.push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
  }
  return text;
}

}  // namespace

void TFileListReader::Feed(std::string_view bytes) {
  // What was taken goes before the buffer grows, so that it holds at most
  // one read beyond an entry (or the decision window).
  if (start_ > 0 && start_ >= pending_.size() / 2) {
    pending_.erase(0, start_);
    start_ = 0;
  }
  pending_.append(bytes);
}

void TFileListReader::End() { ended_ = true; }

void TFileListReader::BreakOff() {
  ended_ = true;
  if (!Decide()) return;
  // Everything after the last separator goes.
  const char16_t separator = byNul_ ? u'\0' : u'\n';
  std::size_t whole = start_;
  for (std::size_t at = Find(start_, separator); at != std::string::npos;
       at = Find(at + Unit(), separator)) {
    whole = at + Unit();
  }
  pending_.resize(whole);
}

bool TFileListReader::Done() const { return ended_ && start_ >= pending_.size(); }

// The mark at the start, then NUL or LF: false while the bytes so far
// cannot tell.
bool TFileListReader::Decide() {
  if (encoding_ == Encoding::kUnknown) {
    const std::string_view head(pending_);
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    if (!ended_ && head.size() < kUtf8Mark.size() &&
        (head.size() < 2 || head == kUtf8Mark.substr(0, head.size()))) {
      return false;  // too short yet to tell one mark from another
    }
    if (StartsWith(head, "\xFF\xFE")) {
      encoding_ = Encoding::kUtf16LittleEndian;
      start_ = 2;
    } else if (StartsWith(head, "\xFE\xFF")) {
      encoding_ = Encoding::kUtf16BigEndian;
      start_ = 2;
    } else {
      encoding_ = Encoding::kBytes;
      if (StartsWith(head, kUtf8Mark)) start_ = 3;
    }
  }
  if (!decided_) {
    // A NUL anywhere in the window decides for NUL; none there, for LF.
    byNul_ = Find(start_, u'\0') != std::string::npos;
    decided_ = byNul_ || ended_ || pending_.size() - start_ >= kDecisionWindow;
  }
  return decided_;
}

// The first byte of the next unit `c` (a byte, or a UTF-16 code unit) from
// `from`, or npos.
std::size_t TFileListReader::Find(std::size_t from, char16_t c) const {
  if (encoding_ == Encoding::kBytes) return pending_.find(static_cast<char>(c), from);
  const bool big = encoding_ == Encoding::kUtf16BigEndian;
  for (std::size_t i = from; i + 1 < pending_.size(); i += 2) {
    const auto high = static_cast<unsigned char>(pending_[big ? i : i + 1]);
    const auto low = static_cast<unsigned char>(pending_[big ? i + 1 : i]);
    if ((high << 8 | low) == c) return i;
  }
  return std::string::npos;
}

TListEntry TFileListReader::Decode(std::string_view bytes) const {
  TListEntry entry;
  if (encoding_ == Encoding::kBytes) {
    entry.text = platform::DecodeNames(bytes);
  } else {
    entry.text = Utf16(bytes, encoding_ == Encoding::kUtf16BigEndian);
    entry.fromUtf16 = true;
  }
  return entry;
}

std::size_t TFileListReader::Unit() const { return encoding_ == Encoding::kBytes ? 1 : 2; }

bool TFileListReader::Next(TListEntry& entry) {
  if (!Decide()) return false;
  const std::size_t unit = Unit();
  while (start_ < pending_.size()) {
    std::size_t end = Find(start_, byNul_ ? u'\0' : u'\n');
    if (end == std::string::npos) {
      if (!ended_) return false;
      end = pending_.size();
    }
    entry = Decode(std::string_view(pending_).substr(start_, end - start_));
    start_ = end + unit;
    if (!byNul_ && !entry.text.empty() && entry.text.back() == u'\r') entry.text.pop_back();
    if (!entry.text.empty()) return true;
  }
  return false;
}
