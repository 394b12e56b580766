// The list of files to check (/L), as it comes from a file or from standard
// input: `git ls-files`, `git ls-files -z`, `find -print0`, PowerShell 5.1's
// `>` (UTF-16 LE with a byte-order mark).
//
// Decoding: a byte-order mark decides (UTF-16 LE, UTF-16 BE, UTF-8);
// without one the platform reads the bytes as it reads names (POSIX: the
// bytes themselves, losslessly; Windows: UTF-8 where well-formed, else the
// ANSI code page). Splitting: a list that holds a NUL (U+0000) is cut at NUL
// only, so that a name may hold a line feed; otherwise at LF, one CR before
// it dropped. Empty entries are dropped; nothing is trimmed, as names may
// begin or end with blanks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The entries of a list, in list order.
std::vector<std::u16string> SplitFileList(std::string_view bytes);
