// What the run makes of each file the scan checks: counted, listed in the
// result log when /F selects its kind, judged in check mode (/P), written as
// a JSON record (/J). The scan hands the files over in scan order, one at a
// time, and nothing here reads a file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "detect/charset_kind.h"
#include "detect/file_facts.h"

struct TFileResult {
  // The full path, as the result line shows it.
  std::u16string path;
  // Relative to the start directory, or the list entry as written; "/"
  // between names.
  std::u16string relative;
  // `relative` holds the units of a list entry that names no file (no valid
  // UTF-16), not a name: the JSON gives them as they were, in WTF-8.
  bool relativeIsListed = false;
  TCharsetKind kind = ckError;
  TFileFacts facts;
  // One of the run's own outputs, reached by another path: not reported.
  bool passedOver = false;
};

// True when a switch needs the facts of each file (/P, /J), and its lines.
bool FactsWanted();

// Counts the file and reports it as the switches of the run ask.
void ReportFile(const TFileResult& result);

// Files per kind, over every file checked; and the Text files among them
// that are pure ASCII (known only where the facts were gathered).
struct TKindCounts {
  std::array<std::int32_t, kCharsetKindCount> byKind{};
  std::int32_t asciiText = 0;
};
extern TKindCounts KindCounts;
