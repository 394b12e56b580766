// List entries (/L): which file an entry of a list names, and by which path
// the result shows it.
//
// An entry names the file that the system opens for it, as every other
// program given that path would. POSIX resolves ".." after a link to where
// the link leads, so an entry is opened as written, relative to the current
// directory (which also reaches files whose full path is beyond PATH_MAX),
// and shown as the current directory joined with the entry as written:
// "." steps and doubled "/" dropped, ".." kept, so that the path shown names
// the file read. A UTF-16 list's entry that is no valid UTF-16 (a lone
// surrogate) names no file on POSIX, where such a unit would pass for the
// escape of a raw byte of another name; it is shown with U+FFFD in place of
// each lone surrogate. Windows resolves "." and ".." in the text (as
// GetFullPathNameW does), and its names are UTF-16 units, lone surrogates
// included.
//
// Error contract: cannot fail; memory that runs out raises std::bad_alloc.
#pragma once

#include <string>

namespace platform {

struct ListEntryPath {
  // The path handed to the system to reach the file.
  std::u16string open;
  // The full path the result shows.
  std::u16string shown;
  // False for an entry that names no file: Fehler, nothing opened.
  bool namesAFile = true;
};

// `currentDirectory` is the process's (CurrentDirectory()), asked once per
// list; `fromUtf16` tells that the entry's units came from a UTF-16 list.
ListEntryPath ResolveListEntry(const std::u16string& entry, const std::u16string& currentDirectory,
                               bool fromUtf16);

}  // namespace platform
