// Win32 implementation of the paths of the platform layer: full paths formed
// by the text as their names stand, and the "\\?\" form that hands them to
// the file system so.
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

namespace {

// The root of a full path in the form the file system takes it as it is:
// "\\?\C:\" for "C:\", "\\?\UNC\server\share\" for "\\server\share\", and a
// root already in that form as it stands; `length` is the root's length in
// `path`. False for a path without a drive or share root.
bool LiteralRoot(std::u16string_view path, std::u16string& root, std::size_t& length) {
  if (StartsWith(path, kExtendedUncPrefix)) {
    // "\\?\UNC\server\share\" has the root of "\\server\share\" after its prefix.
    const std::u16string share = u"\\\\" + std::u16string(path.substr(kExtendedUncPrefix.size()));
    length = kExtendedUncPrefix.size() + RootLength(share) - 2;
    root = std::u16string(path.substr(0, length));
  } else if (StartsWith(path, kExtendedPrefix)) {
    const std::u16string_view rest = path.substr(kExtendedPrefix.size());
    if (rest.size() < 3 || rest[1] != u':' || !IsSeparator(rest[2])) return false;
    length = kExtendedPrefix.size() + 3;
    root = std::u16string(path.substr(0, length));
  } else if (path.size() >= 3 && path[1] == u':' && IsSeparator(path[2])) {
    length = 3;
    root = std::u16string(kExtendedPrefix) + path[0] + u":\\";
  } else if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
             !IsSeparator(path[2])) {
    length = RootLength(path);
    root = std::u16string(kExtendedUncPrefix) + std::u16string(path.substr(2, length - 2));
  } else {
    return false;
  }
  for (char16_t& c : root) c = IsSeparator(c) ? u'\\' : c;
  if (root.back() != u'\\') root.push_back(u'\\');
  return true;
}

// `path` with its "." and ".." segments resolved by the text, ".." never
// above the root, runs of separators as one "\", and every other name as it
// stands. Empty when the path has no drive or share root.
std::u16string LiteralFullPath(std::u16string_view path) {
  std::u16string out;
  std::size_t i = 0;
  if (!LiteralRoot(path, out, i)) return std::u16string();
  const std::size_t root = out.size();
  while (i < path.size()) {
    std::size_t end = i;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::u16string_view segment = path.substr(i, end - i);
    if (segment == u"..") {
      std::size_t cut = out.size() - 1;  // the "\" that ends the last name
      while (cut > root && out[cut - 1] != u'\\') --cut;
      out.erase(cut > root ? cut : root);
    } else if (!segment.empty() && segment != u".") {
      out.append(segment).push_back(u'\\');
    }
    i = end + 1;
  }
  return out;  // ends with "\"
}

// The plain form of a path made by LiteralFullPath.
std::u16string WithoutPrefix(const std::u16string& literal) {
  if (StartsWith(literal, kExtendedUncPrefix)) {
    return std::u16string(kUncPrefix) + literal.substr(kExtendedUncPrefix.size());
  }
  return literal.substr(kExtendedPrefix.size());
}

// The full path by the text, names as they stand, ending with "\"; the base
// of a relative, rooted or drive-relative path is what the system takes for
// it (the current directory, the current drive, that drive's current
// directory). Empty where the system cannot tell.
std::u16string NamedFullPath(const std::u16string& path, SysError& error) {
  error = SysError::kNone;
  std::u16string literal = LiteralFullPath(path);
  if (!literal.empty()) return literal;
  // "C:name" (drive-relative), "\name" (rooted) or "name": only the anchor
  // goes to the system, so that none of the names is changed.
  const std::size_t root = RootLength(path);
  const std::u16string anchor = root > 0 ? path.substr(0, root) : u".";
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    SetLastError(0);
    const DWORD n = GetFullPathNameW(Wide(anchor), static_cast<DWORD>(buffer.size()),
                                     buffer.data(), nullptr);
    error = LastError();
    if (n == 0) return std::u16string();
    if (n < buffer.size()) {
      const std::u16string base = FromWide(buffer.data(), n);
      return LiteralFullPath(base + u"\\" + path.substr(root));
    }
    buffer.resize(n + 1);
  }
}

}  // namespace

std::u16string LiteralPath(const std::u16string& path) {
  if (StartsWith(path, kExtendedPrefix) || StartsWith(path, kDevicePrefix)) return path;
  SysError error;
  std::u16string literal = NamedFullPath(path, error);
  if (literal.empty()) return path;
  // A trailing "\" is kept at a root only.
  std::u16string root;
  std::size_t length = 0;
  LiteralRoot(literal, root, length);
  if (literal.size() > root.size()) literal.pop_back();
  return literal;
}

FullPathResult FullPath(const std::u16string& path) {
  FullPathResult result;
  if (path.empty() || StartsWith(path, kExtendedPrefix) || StartsWith(path, kDevicePrefix)) {
    result.path = path;
    if (path.empty()) result.error = SysError::kInvalidName;
    return result;
  }
  const std::u16string literal = NamedFullPath(path, result.error);
  if (literal.empty()) return result;
  result.path = WithoutPrefix(literal);
  // A trailing "\" stays where the path had one, and at a root.
  std::u16string root;
  std::size_t length = 0;
  LiteralRoot(result.path, root, length);
  const bool endsAsDirectory = IsSeparator(path.back()) || result.path.size() <= length;
  if (!endsAsDirectory) result.path.pop_back();
  return result;
}

AnchoredMask AnchorMask(const std::u16string& mask) {
  AnchoredMask anchored;
  if (RootLength(mask) == 0) return anchored;  // relative: searched in every directory
  // The names begin after the last separator, or after the drive of a
  // drive-relative mask ("C:abs.txt").
  std::size_t names = mask.size();
  while (names > 0 && !IsSeparator(mask[names - 1])) --names;
  if (names == 0) names = 2;
  anchored.written = mask.substr(0, names);
  anchored.names = mask.substr(names);
  anchored.folder = FullPath(anchored.written).path;
  if (!anchored.folder.empty() && !IsSeparator(anchored.folder.back())) {
    anchored.folder.push_back(u'\\');
  }
  return anchored;
}

}  // namespace platform
