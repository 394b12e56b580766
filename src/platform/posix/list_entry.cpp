// POSIX implementation of list entries: opened as written, shown joined
// with the current directory. Nothing here is resolved in the text, as the
// system resolves ".." after a link to where the link leads.
#include "platform/list_entry.h"

namespace platform {

namespace {

bool IsLoneSurrogate(const std::u16string& text, std::size_t i) {
  const char16_t c = text[i];
  if (c >= 0xD800 && c <= 0xDBFF) {
    return i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF;
  }
  return c >= 0xDC00 && c <= 0xDFFF && (i == 0 || text[i - 1] < 0xD800 || text[i - 1] > 0xDBFF);
}

// The directory and the entry's names joined by "/": empty names and "."
// dropped, except as the last name, where they say "a directory" and
// "this directory" of the entry.
std::u16string Shown(const std::u16string& entry, const std::u16string& currentDirectory) {
  std::u16string shown = !entry.empty() && entry.front() == u'/' ? std::u16string(u"/") : currentDirectory;
  std::size_t start = 0;
  while (start <= entry.size()) {
    std::size_t end = entry.find(u'/', start);
    if (end == std::u16string::npos) end = entry.size();
    const std::u16string_view name(entry.data() + start, end - start);
    const bool last = end == entry.size();
    if (last || (!name.empty() && name != u".")) {
      if (shown.empty() || shown.back() != u'/') shown.push_back(u'/');
      shown.append(name);
    }
    start = end + 1;
  }
  return shown;
}

}  // namespace

ListEntryPath ResolveListEntry(const std::u16string& entry, const std::u16string& currentDirectory,
                               bool fromUtf16) {
  ListEntryPath result;
  result.open = entry;
  std::u16string lossy;
  if (fromUtf16) {
    for (std::size_t i = 0; i < entry.size(); ++i) {
      if (!IsLoneSurrogate(entry, i)) continue;
      if (lossy.empty()) lossy = entry;
      lossy[i] = u'\uFFFD';
    }
  }
  result.namesAFile = lossy.empty();
  result.shown = Shown(result.namesAFile ? entry : lossy, currentDirectory);
  return result;
}

}  // namespace platform
