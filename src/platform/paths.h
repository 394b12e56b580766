// Paths: the delimiter and what it cuts, the full and the literal form of a
// path, and the rules that differ between the two homes.
//
// Windows paths use "\\" and let ":" end a name part (drive letters,
// alternate streams), and the Win32 path syntax applies there (the 260-unit
// limit, "\\?\\" prefixes, characters that no Windows name may hold). POSIX
// paths use "/", and any other character is part of a name.
//
// Error contract: the helpers on path text cannot fail. FullPath reports
// what the system said while forming the path; LiteralPath cannot fail (a
// path the system cannot make full is kept as given).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace platform {

#if defined(_WIN32)
inline constexpr char16_t kPathDelimiter = u'\\';
// Drive letters ("C:") and alternate streams make ":" end a name part too.
inline constexpr bool kColonEndsNamePart = true;
inline constexpr bool kWindowsPaths = true;
#else
inline constexpr char16_t kPathDelimiter = u'/';
inline constexpr bool kColonEndsNamePart = false;
inline constexpr bool kWindowsPaths = false;
#endif

// True for the characters after which a path's file-name part begins.
constexpr bool IsNamePartBoundary(char16_t c) {
  return c == kPathDelimiter || (kColonEndsNamePart && c == u':');
}

// True where the Win32 path syntax applies to the paths the program is
// given: the 260-unit limit, "\\?\" prefixes, ":" only after a drive
// letter, and characters that no Windows name may hold. On POSIX such names
// are ordinary.
constexpr bool Win32PathRules() { return kWindowsPaths; }

// True where the file system compares names without regard to case
// (Windows), so that two spellings of a path may name one file.
constexpr bool NamesIgnoreCase() { return kWindowsPaths; }

// True where a name may hold characters that steer a terminal or an editor
// (POSIX: DEL, C1, line separators, direction overrides, as any other byte);
// Windows shows names with such characters as they are everywhere.
constexpr bool NamesMaySteerTerminals() { return !kWindowsPaths; }

// The text after the last character that ends a path's directory part: the
// path delimiter, and on Windows also ":".
std::u16string FileNamePart(std::u16string_view path);

// A name has an extension when the last of its characters ".", path
// delimiter (and ":" on Windows) is a "."; the extension runs from there to
// the end. Returns the position of that ".", or npos.
std::size_t ExtensionPosition(std::u16string_view name);

// Cuts the extension (if any) and appends `extension`.
std::u16string ReplaceExtension(std::u16string_view name, std::u16string_view extension);

// True for a path that does not depend on the current directory: on POSIX
// one that begins with "/"; on Windows one with a drive and a root ("C:\\",
// "C:/"), a UNC or "\\?\\" path, or one that begins with a root of the
// current drive ("\\x"), "/" standing for "\\" throughout.
bool IsAbsolutePath(std::u16string_view path);

// The parent directory of a full path: everything before its last path
// delimiter, keeping the delimiter where it marks a root ("C:\\", "/").
std::u16string ParentDirectory(const std::u16string& fullPath);

// The exact bytes by which the system names a path: on POSIX the bytes on
// disk (lossless_utf8.h), on Windows WTF-8, the UTF-8 form that carries a
// lone surrogate of a name along as it is.
std::string PathBytes(const std::u16string& path);

// The absolute form of a path, relative to the current directory, with "."
// and ".." segments resolved and no link followed (GetFullPathNameW). `error`
// is what the system reported while forming it (0 when nothing).
struct FullPathResult {
  std::u16string path;
  SysError error = SysError::kNone;
};
FullPathResult FullPath(const std::u16string& path);

// The form of a path under which the file system sees its last name exactly
// as it is. On Windows: the "\\?\" form ("\\?\UNC\" for a share) of its
// full path, its directory part made full and normalised as the plain path
// would be, its last name unchanged, so that "NUL.txt" names the file of
// that name and not the device, and a trailing "\" of a directory is
// dropped except at a root. A path already in "\\?\" or "\\.\" form is
// kept. POSIX names always reach the system as they are.
#if defined(_WIN32)
std::u16string LiteralPath(const std::u16string& path);
#else
inline std::u16string LiteralPath(const std::u16string& path) { return path; }
#endif

}  // namespace platform
