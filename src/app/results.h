// The one reporter of a run: every file the scan checks comes here, in scan
// order, one at a time. It is counted, listed in the result log when /F
// selects its kind, judged in check mode (/P), and handed to each output of
// the run (output.h). Nothing here reads a file.
#pragma once

#include <string>
#include <string_view>

#include "detect/charset_kind.h"
#include "detect/file_facts.h"

struct TFileResult {
  // The full path, as the result line shows it.
  std::u16string path;
  // Relative to the start directory, or the list entry as written; "/"
  // between names. Only where an output asks for it, and read through
  // RelativePathOf.
  std::u16string relative;
  // Or, for a file of the tree where the delimiter is "/", the length of the
  // end of `path` that it is: the scan's thread then makes no string of it.
  std::size_t relativeTail = 0;
  // `relative` holds the units of a list entry that names no file (no valid
  // UTF-16), not a name: the JSON gives them as they were, in WTF-8.
  bool relativeIsListed = false;
  TCharsetKind kind = ckError;
  TFileFacts facts;
  // One of the run's own outputs, reached by another path: not reported.
  bool passedOver = false;
};

// True when an output of the run needs the facts of each file, and their
// lines.
bool FactsWanted();
// Whether an output or the conversion uses the code page of 8-bit text.
bool CodePageWanted();

// The file's relative path, as `relative` or `relativeTail` has it.
inline std::u16string_view RelativePathOf(const TFileResult& result) {
  if (result.relativeTail == 0) return result.relative;
  return std::u16string_view(result.path).substr(result.path.size() - result.relativeTail);
}

// True when an output of the run needs each file's relative path.
bool RelativePathsWanted();

// Counts the file, lists it, judges it and hands it to the outputs.
void ReportFile(const TFileResult& result);
