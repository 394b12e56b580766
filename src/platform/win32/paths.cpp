// Win32 implementation of the paths of the platform layer: GetFullPathNameW,
// and the "\\?\" form that hands a last name to the file system as it is.
#include <vector>

#include "common/ustring.h"
#include "platform/win32/win32_internal.h"

namespace platform {

using win32::FromWide;
using win32::LastError;
using win32::Wide;

namespace {

constexpr std::u16string_view kExtendedPrefix = u"\\\\?\\";
constexpr std::u16string_view kDevicePrefix = u"\\\\.\\";
constexpr std::u16string_view kUncPrefix = u"\\\\";
constexpr std::u16string_view kExtendedUncPrefix = u"\\\\?\\UNC\\";

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The length of the root that begins a plain path: "C:\" or "C:",
// "\\server\share\", a lone "\"; 0 for a relative path.
std::size_t RootLength(std::u16string_view path) {
  if (path.size() >= 2 && path[1] == u':') return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    std::size_t i = 2;
    for (int part = 0; part < 2; ++part) {  // the server's name, then the share's
      while (i < path.size() && !IsSeparator(path[i])) ++i;
      if (i < path.size()) ++i;
    }
    return i;
  }
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

}  // namespace

std::string PathBytes(const std::u16string& path) {
  // UTF-8, except that a lone surrogate is encoded as if it were a code
  // point of its own (WTF-8).
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    char32_t c = path[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 &&
        path[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (path[++i] - 0xDC00);
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string LiteralPath(const std::u16string& path) {
  if (StartsWith(path, kExtendedPrefix) || StartsWith(path, kDevicePrefix)) return path;
  // The directory part is made full as the plain path would be (the prefix
  // turns every such rule off: "." and ".." segments, "/", trailing dots),
  // so that it names the very directory a listing of the plain path read;
  // the last name is kept exactly as it is.
  const std::size_t root = RootLength(path);
  std::size_t end = path.size();
  if (end > root && IsSeparator(path[end - 1])) --end;
  std::size_t start = end;
  while (start > root && !IsSeparator(path[start - 1])) --start;
  std::u16string name = path.substr(start, end - start);
  std::u16string directory = path.substr(0, start);
  if (name.empty()) {
    directory = path;  // a root: "C:\", "\\server\share\"
  } else if (name == u"." || name == u"..") {
    const std::u16string resolved = FullPath(path.substr(0, end) + u"\\").path;
    return resolved.empty() ? path : LiteralPath(resolved);
  } else if (directory.empty()) {
    directory = u".\\";
  }
  std::u16string full = FullPath(directory).path;
  if (full.empty()) return path;
  if (!IsSeparator(full.back())) full.push_back(u'\\');
  if (StartsWith(full, kExtendedPrefix) || StartsWith(full, kDevicePrefix)) return full + name;
  if (StartsWith(full, kUncPrefix)) {
    return std::u16string(kExtendedUncPrefix) + full.substr(kUncPrefix.size()) + name;
  }
  if (full.size() >= 3 && full[1] == u':') return std::u16string(kExtendedPrefix) + full + name;
  return path;
}

FullPathResult FullPath(const std::u16string& path) {
  FullPathResult result;
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    SetLastError(0);
    const DWORD n = GetFullPathNameW(Wide(path), static_cast<DWORD>(buffer.size()),
                                     buffer.data(), nullptr);
    result.error = LastError();
    if (n < buffer.size()) {
      result.path = FromWide(buffer.data(), n);
      return result;
    }
    buffer.resize(n + 1);
  }
}

}  // namespace platform
