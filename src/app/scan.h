// The directory scan: finds the files that match the masks of the run, has
// each classified, counts it and adds a result line for each file whose kind
// the run selects.
//
// Contract: depth first and pre-order. In one directory all matches of mask
// 1 come first, then those of mask 2, and so on; a file that matches two
// masks is examined twice. Then each subdirectory's whole subtree follows,
// in the order of the directory search. The keyboard is polled for Esc
// before every file and every subdirectory; once Esc is seen the whole scan
// ends and what was collected stands. Entries that cannot be listed are
// passed over silently; files that cannot be read are results (ckError),
// not failures. The result log itself is never examined. Links to
// directories are followed, but every directory is entered at most once per
// scan, found by its identity where the system can tell: the first path in
// walk order stands for it, so that links leading back up or to each other
// end. A mask with a folder part ("sub\\*.txt", Windows only) searches that
// folder below each directory searched, and its files are named with it. A
// mask that names its folder in full (Windows: "C:\\abs\\*.txt") searches
// that folder (and with ScanTree its tree) instead of the given directory;
// the folders, the given one for the other masks among them, are walked
// one after the other in the order the masks first name them.
//
// No routine here writes to the console; each file checked goes to the one
// reporter (results.h), which the readers hand it back to in scan order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "detect/charset_kind.h"
#include "platform/directory.h"
#include "platform/files.h"

// Scan the directory, opened by the caller (the current one for a run); a
// null one holds nothing.
void ScanDirectory(const std::shared_ptr<platform::Directory>& dir);
void ScanTree(const std::shared_ptr<platform::Directory>& dir);
// The same for the directory at a full path.
void ScanDirectory(const std::u16string& dir);
void ScanTree(const std::u16string& dir);

// Checks the entries of a list (/L) in list order, as they are read from
// it: paths, relative to the current directory or absolute, each naming the
// file the system opens for it (platform/list_entry.h). An entry whose name
// part matches none of the masks is left out; one that names a directory,
// or holds a name given with /I anywhere in its path, is passed over and
// counted; one that does not exist, or names no file, is Fehler. Esc is
// polled before every entry. False when the list could not be read to its
// end; what was read of it is checked.
bool ScanList(platform::StreamInput& list);

// The same for the files given as arguments after /D, each one entry taken
// exactly as written.
void ScanEntries(const std::vector<std::u16string>& entries);

// The masks of an InputMasks text: maximal runs of characters other than
// "|", trimmed; empty ones dropped.
std::vector<std::u16string> SplitMasks(const std::u16string& inputMasks);
