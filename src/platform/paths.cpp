// The helpers on path text, the same on every system: they follow the
// delimiter and the name-part rule of paths.h.
#include "platform/paths.h"

#include <algorithm>

namespace platform {

std::u16string FileNamePart(std::u16string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsNamePartBoundary(path[i - 1])) {
      return std::u16string(path.substr(i));
    }
  }
  return std::u16string(path);
}

std::size_t ExtensionPosition(std::u16string_view name) {
  for (std::size_t i = name.size(); i > 0; --i) {
    const char16_t c = name[i - 1];
    if (c == u'.') return i - 1;
    if (IsNamePartBoundary(c)) break;
  }
  return std::u16string_view::npos;
}

std::u16string ReplaceExtension(std::u16string_view name,
                                std::u16string_view extension) {
  std::u16string out(name.substr(0, std::min(name.size(), ExtensionPosition(name))));
  out.append(extension);
  return out;
}

std::u16string ParentDirectory(const std::u16string& fullPath) {
  std::size_t i = fullPath.size();
  while (i > 0 && !IsNamePartBoundary(fullPath[i - 1])) --i;
  // i is one past the last boundary. Drop a trailing delimiter unless it
  // follows another boundary (the root of a drive) or starts the path.
  if (i > 1 && fullPath[i - 1] == kPathDelimiter &&
      !IsNamePartBoundary(fullPath[i - 2])) {
    --i;
  }
  return fullPath.substr(0, i);
}

bool IsAbsolutePath(std::u16string_view path) {
  if (!kWindowsPaths) return !path.empty() && path[0] == u'/';
  auto slash = [](char16_t c) { return c == u'\\' || c == u'/'; };
  if (!path.empty() && slash(path[0])) return true;
  const bool drive = path.size() >= 3 && path[1] == u':' &&
                     ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
  return drive && slash(path[2]);
}

}  // namespace platform
