// Wildcard matching of file names, as the Windows directory search does it
// for the patterns this tool is given: "*" matches any run of characters
// (also none), "?" exactly one, and a trailing ".*" also matches where the
// name has no more characters, so "*.*" matches every name, also one without
// a dot. Both arguments must already be upper-cased by the caller; the match
// itself compares code units exactly.
//
// The POSIX directory search matches with it, and NameMatchesMask
// (directory.h) on both systems, where a name is held against a mask
// outside a search. Windows searches match in the system.
#pragma once

#include <string_view>

bool WildcardMatch(std::u16string_view upperName, std::u16string_view upperMask);
