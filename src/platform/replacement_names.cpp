// The names of the new files of a replacement (file_replace.h), and finding
// those a killed run left: portable, over the directory search.
#include <algorithm>

#include "platform/directory.h"
#include "platform/file_replace.h"
#include "platform/files.h"

namespace platform {

bool IsReplacementName(std::u16string_view name) {
  // "." name "." 8 hex digits ".zscheck-tmp", the name at least one
  // character long.
  constexpr std::u16string_view kEnding = u".zscheck-tmp";
  constexpr std::size_t kDigits = 8;
  if (name.size() < 1 + 1 + 1 + kDigits + kEnding.size() || name[0] != u'.') return false;
  if (name.substr(name.size() - kEnding.size()) != kEnding) return false;
  const std::size_t digits = name.size() - kEnding.size() - kDigits;
  if (name[digits - 1] != u'.') return false;
  for (std::size_t i = digits; i < digits + kDigits; ++i) {
    const char16_t c = name[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  }
  return true;
}

std::vector<std::u16string> FindLeftoverReplacements(const std::u16string& directory) {
  std::vector<std::u16string> names;
  const std::shared_ptr<Directory> opened = Directory::Open(directory);
  if (!opened) return names;
  DirectorySearch search;
  if (search.Start(*opened, kReplacementMask)) {
    DirEntry entry;
    while (search.Next(entry)) {
      if ((entry.attributes & kAttrDirectory) == 0 && IsReplacementName(entry.name)) {
        names.push_back(entry.name);
      }
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform
