#include "app/json_text.h"

#include <cstdint>
#include <cstring>

namespace {

bool NeedsEscape(char c) {
  return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

// Whether any of eight bytes needs escaping: a control character, a quote
// or a backslash (bytes of multi-byte UTF-8 are none of these).
bool AnyNeedsEscape(std::uint64_t bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  const auto zeroByte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
  const std::uint64_t control = (bytes - 0x20 * kOnes) & ~bytes & kHigh;
  return (control | zeroByte(bytes ^ ('"' * kOnes)) | zeroByte(bytes ^ ('\\' * kOnes))) != 0;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  // Names rarely hold a character to escape: the runs between them are
  // appended whole.
  std::size_t run = 0;
  std::size_t i = 0;
  for (; i + 8 <= utf8.size(); i += 8) {
    std::uint64_t bytes;
    std::memcpy(&bytes, utf8.data() + i, 8);
    if (AnyNeedsEscape(bytes)) break;
  }
  for (; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (!NeedsEscape(c)) continue;
    out.append(utf8.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        const unsigned char u = static_cast<unsigned char>(c);
        const char escaped[] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 15]};
        out.append(escaped, sizeof escaped);
      }
    }
  }
  out.append(utf8.data() + run, utf8.size() - run);
  out += '"';
}

std::string JsonString(std::string_view utf8) {
  std::string out;
  AppendJsonString(out, utf8);
  return out;
}
