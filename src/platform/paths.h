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

// True when a name that a directory listing gave may be joined into a
// path. On Windows it must hold none of the characters that no Windows
// name may hold, "\", "/", ":", "*", "?", '"', "<", ">" and "|", which a
// file system of another kind can still deliver (a Linux folder under
// wine, some network file systems): joined, the name "..\x.txt" would name
// another file. A POSIX listing never gives a name that holds "/".
inline bool IsJoinableName(std::u16string_view name) {
  return !kWindowsPaths || name.find_first_of(u"\\/:*?\"<>|") == std::u16string_view::npos;
}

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
// and ".." segments resolved by the text and no link followed. On Windows
// every name stays as it stands, as a directory listing gives it: unlike
// GetFullPathNameW, no trailing dot or blank is dropped and no name is taken
// for a device ("NUL.txt" stays a name), "/" counts as "\", and only the
// base of a rooted or drive-relative path ("\abs", "C:abs") and of a
// relative one is asked of the system. A trailing delimiter is kept. `error`
// is what the system reported while forming it (0 when nothing).
struct FullPathResult {
  std::u16string path;
  SysError error = SysError::kNone;
};
FullPathResult FullPath(const std::u16string& path);

// The form of a path under which the file system sees each of its names
// exactly as it is. On Windows: the "\\?\" form ("\\?\UNC\" for a share) of
// its FullPath, so that "NUL.txt" names the file of that name and not the
// device, and "sub." the directory of that name and not "sub"; a trailing
// "\" of a directory is dropped except at a root. A path already in "\\?\"
// or "\\.\" form is kept. POSIX names always reach the system as they are.
#if defined(_WIN32)
std::u16string LiteralPath(const std::u16string& path);
#else
inline std::u16string LiteralPath(const std::u16string& path) { return path; }
#endif

// A mask that names in full the folder it searches: on Windows one with a
// drive ("C:\abs\*.txt", and "C:abs.txt", relative to that drive's current
// directory), a root ("\abs\*.txt") or a share ("\\server\share\*.txt"),
// also in "\\?\" form. `folder` is that folder's FullPath, ending with the
// delimiter, `written` the folder as the mask writes it, and `names` the
// mask of the names in it. A mask relative to the directory searched
// ("*.txt", "sub\*.txt") gives an empty folder, and so does every mask on
// POSIX, where "/" starts a switch and no mask names a folder.
struct AnchoredMask {
  std::u16string folder;
  std::u16string written;
  std::u16string names;
};
#if defined(_WIN32)
AnchoredMask AnchorMask(const std::u16string& mask);
#else
inline AnchoredMask AnchorMask(const std::u16string&) { return AnchoredMask{}; }
#endif

}  // namespace platform
