// The settings and counters of the one run, owned by the main program for
// the whole process.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/check_mode.h"
#include "app/result_lines.h"
#include "detect/charset_kind.h"


struct TRunSettings {
  // All wildcard masks, joined by " | ".
  std::u16string InputMasks;
  // Path of the result log, absolute or relative to the current directory.
  std::u16string LogFileName;
  // Kinds whose files go into the result list; always holds ckError once the
  // options are read.
  TCharsetKinds FormatFilter;
  // Also search all subdirectories (/V).
  bool Recurse = false;
  // The user pressed Esc during the scan.
  bool Aborted = false;
  // Files found and classified; the result log itself never counts.
  std::int32_t FilesChecked = 0;
  // Lines added to ResultLines for files.
  std::int32_t FilesListed = 0;
  // Of those, lines for files of kind ckError.
  std::int32_t ErrorCount = 0;
  // The lines of the result log; exists only while RunCheck runs.
  std::unique_ptr<TResultLines> ResultLines;

  // The switches beyond the original ones; each takes effect only when it
  // is given.
  // Check mode (/P).
  TCheckMode Check;
  // Names passed over (/I), and how many were.
  std::vector<std::u16string> Excludes;
  std::int32_t PassedOverDirectories = 0;
  std::int32_t PassedOverFiles = 0;
  // The files of a list instead of the directory (/L): read from this file,
  // or from standard input when the name is empty.
  bool ListOn = false;
  std::u16string ListFileName;
  // The message that the list failed part-way; empty while it is read.
  std::u16string ListFailure;
  // JSON Lines (/J): to this file, or to standard output when the name is
  // empty; then the console writes to standard error.
  bool JsonOn = false;
  std::u16string JsonFileName;
  // Files read at once (/T); 0 for as many as the processor has hardware
  // threads.
  int Readers = 0;
};

extern TRunSettings RunSettings;

// True when the keyboard may be read: not in check mode (/P), and not when
// standard input is the list (/L).
inline bool KeyboardInUse() {
  return !RunSettings.Check.On && !(RunSettings.ListOn && RunSettings.ListFileName.empty());
}

// True when the run may ask whether to open the log: the keyboard is in use
// and standard output is the console's, not the JSON output's.
inline bool QuestionAllowed() {
  return KeyboardInUse() && !(RunSettings.JsonOn && RunSettings.JsonFileName.empty());
}

// Indexed by a truth value.
inline constexpr std::array<const char16_t*, 2> YesNoNames = {u"Nein", u"Ja"};
