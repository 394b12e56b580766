// The directory scan: finds the files that match the masks of the run, has
// each classified, counts it and adds a result line for each file whose kind
// the run selects.
//
// Contract: depth first and pre-order. In one directory all matches of mask
// 1 come first, then those of mask 2, and so on; a file that matches two
// masks is examined twice. Then each subdirectory's whole subtree follows,
// in the order of the directory search. The keyboard is polled for Esc
// before every entry; once Esc is seen the whole scan ends and what was
// collected stands. Entries that cannot be listed are passed over silently;
// files that cannot be read are results (ckError), not failures. The result
// log itself is never examined. A directory that is one of its own ancestors
// (reached again through a link) is not entered a second time. A mask with a
// folder part ("sub\*.txt", Windows only) searches that folder below each
// directory searched, and its files are named with it.
//
// Neither routine writes to the console.
#pragma once

#include <string>
#include <vector>

#include "detect/charset_kind.h"

// Dir is a full path ending with the path delimiter.
void ScanDirectory(const std::u16string& dir);
void ScanTree(const std::u16string& dir);

// The masks of an InputMasks text: maximal runs of characters other than
// "|", trimmed; empty ones dropped.
std::vector<std::u16string> SplitMasks(const std::u16string& inputMasks);

// The result line for a file: display name, ": " and the path in quotes,
// with every control character of the path (below U+0020) shown as "?"; on
// POSIX also DEL, C1, the line and paragraph separators and the
// bidirectional embeddings, overrides and isolates.
std::u16string ResultLine(TCharsetKind kind, const std::u16string& path);
