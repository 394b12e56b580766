#include "detect/file_read.h"

#include <algorithm>
#include <limits>

#include "common/exceptions.h"
#include "common/ustring.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

using platform::SysError;

namespace {

constexpr std::u16string_view kExtendedPrefix = u"\\\\?\\";
constexpr std::u16string_view kExtendedUncPrefix = u"\\\\?\\UNC\\";

// The Win32 rules for what a path may look like; a POSIX name may hold any of
// these characters, so there they do not apply.
bool PassesWin32Syntax(std::u16string_view path) {
  const bool extended = StartsWith(path, kExtendedPrefix);
  if (path.size() >= 260 && !extended) return false;

  // Colons: only a drive letter may carry one.
  std::size_t s = StartsWith(path, kExtendedUncPrefix) ? kExtendedUncPrefix.size()
                  : extended                           ? kExtendedPrefix.size()
                                                       : 0;  // 0-based
  if (s + 1 < path.size() && path[s + 1] == u':' &&
      ((path[s] >= u'A' && path[s] <= u'Z') || (path[s] >= u'a' && path[s] <= u'z'))) {
    s += 2;
  }
  if (path.find(u':', s) != std::u16string_view::npos) return false;

  if (std::all_of(path.begin(), path.end(), [](char16_t c) { return c <= 0x20; })) {
    return false;
  }

  const std::size_t from = extended ? kExtendedPrefix.size() : 0;
  for (std::size_t i = from; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (c <= 0x1F || c == u'"' || c == u'<' || c == u'>' || c == u'|') return false;
  }
  return true;
}

bool DirectoryExists(const std::u16string& directory) {
  const platform::Attributes attributes = platform::ReadAttributes(directory);
  if (!attributes.valid) {
    switch (attributes.error) {
      case SysError::kFileNotFound:
      case SysError::kPathNotFound:
      case SysError::kNotReady:
      case SysError::kBadNetPath:
      case SysError::kBadNetName:
      case SysError::kInvalidName:
      case SysError::kBadPathname:
        return false;
      default:
        return true;  // present, only not accessible to us
    }
  }
  if (!(attributes.bits & platform::kAttrDirectory)) return false;
  if (!(attributes.bits & platform::kAttrReparsePoint)) return true;
  return platform::ProbeOpenDirectory(directory) == SysError::kNone;
}

}  // namespace

namespace {

bool PassesSyntaxChecks(const std::u16string& path, platform::FullPathResult& full) {
  if (platform::Win32PathRules()) {
    if (!PassesWin32Syntax(path)) return false;
  } else if (path.empty() || path.find(u'\0') != std::u16string::npos) {
    return false;  // a NUL would cut the name short at the system call
  }
  full = platform::FullPath(path);
  return full.error == SysError::kNone || full.error == SysError::kFileNotFound;
}

}  // namespace

bool PassesSyntaxChecks(const std::u16string& path) {
  // A POSIX full path is formed from the text alone and never fails, so a
  // listed file (which needs no full path of its own) is spared forming it.
  if (!platform::Win32PathRules()) return !path.empty() && path.find(u'\0') == std::u16string::npos;
  platform::FullPathResult full;
  return PassesSyntaxChecks(path, full);
}

bool PassesPathChecks(const std::u16string& path) {
  platform::FullPathResult full;
  if (!PassesSyntaxChecks(path, full)) return false;
  // On POSIX the parent in the text is not where ".." after a link leads;
  // the existence test, which the system resolves as it opens the path,
  // fails anyway where the directory is missing.
  if (platform::Win32PathRules() && !DirectoryExists(platform::ParentDirectory(full.path))) {
    return false;
  }
  return platform::IsExistingFile(path);
}
