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

std::u16string Decode(std::string_view bytes) {
  if (StartsWith(bytes, "\xFF\xFE")) return Utf16(bytes.substr(2), false);
  if (StartsWith(bytes, "\xFE\xFF")) return Utf16(bytes.substr(2), true);
  if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return platform::DecodeNames(bytes);
}

}  // namespace

std::vector<std::u16string> SplitFileList(std::string_view bytes) {
  const std::u16string text = Decode(bytes);
  const bool byNul = text.find(u'\0') != std::u16string::npos;
  const char16_t separator = byNul ? u'\0' : u'\n';
  std::vector<std::u16string> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::u16string::npos) end = text.size();
    std::size_t length = end - start;
    if (!byNul && length > 0 && text[end - 1] == u'\r') --length;
    if (length > 0) entries.push_back(text.substr(start, length));
    start = end + 1;
  }
  return entries;
}
