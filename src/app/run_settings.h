// The settings and counters of the one run, owned by the main program for
// the whole process.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/check_mode.h"
#include "app/conversion.h"
#include "app/output.h"
#include "app/result_lines.h"
#include "detect/charset_kind.h"


// A report for CI asked for by /R.
struct TReportRequest {
  std::u16string format;  // "github", "sarif", "gnu", "gitlab"
  std::u16string fileName;
};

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
  // The outputs the switches ask for (output.h); exist only while RunCheck
  // runs.
  std::unique_ptr<TOutputs> Outputs;
  // Reports for CI (/R): each format once, to a file or, when the name is
  // empty, to standard output.
  std::vector<TReportRequest> Reports;
  // Quiet (/Q, with /P): only what is wrong is written.
  bool Quiet = false;
  // The files given as arguments after /D, checked as a list's entries are.
  bool FilesOn = false;
  std::vector<std::u16string> FileArguments;
  // The conversion to UTF-8 (/K, /W, /C).
  TConversion Convert;
};

extern TRunSettings RunSettings;

// True when the files come as entries: of a list (/L) or from the arguments
// (/D).
inline bool FilesFromEntries() { return RunSettings.ListOn || RunSettings.FilesOn; }

// True when a report for CI (/R) goes to standard output.
inline bool ReportToStandardOutput() {
  for (const TReportRequest& report : RunSettings.Reports) {
    if (report.fileName.empty()) return true;
  }
  return false;
}

// True when the keyboard may be read: not in check mode (/P), and not when
// standard input is the list (/L).
inline bool KeyboardInUse() {
  return !RunSettings.Check.On && !(RunSettings.ListOn && RunSettings.ListFileName.empty());
}

// True when the run may ask whether to open the log: the keyboard is in use
// and standard output is the console's, not the JSON output's.
inline bool QuestionAllowed() {
  return KeyboardInUse() && !(RunSettings.JsonOn && RunSettings.JsonFileName.empty()) &&
         !ReportToStandardOutput();
}

// Indexed by a truth value.
inline constexpr std::array<const char16_t*, 2> YesNoNames = {u"Nein", u"Ja"};
