#include "common/exceptions.h"

#include <string_view>

#include "common/ustring.h"

namespace {

// The message as UTF-8, for what(). No message of ours holds a lone
// surrogate; should one do, it becomes U+FFFD.
std::string Utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace

Exception::Exception(std::u16string message)
    : message_(std::move(message)), what_(Utf8(message_)) {}
