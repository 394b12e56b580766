// The check mode (/P): which kinds a run allows, the files that break that,
// and the exit status that tells a script the outcome.
//
// A violation is a readable file whose kind is not allowed; files that
// cannot be read (Fehler) are counted apart. Both are judged over every file
// checked, whatever /F lists in the log. In check mode the keyboard is never
// read (no Esc poll, no question, no help pause), and a log is written only
// when /E names one. Without /P nothing here takes effect, and every run
// ends with exit status 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/compact_lines.h"
#include "detect/charset_kind.h"
#include "detect/file_facts.h"

// The exit status bits, added up.
inline constexpr std::uint32_t kExitViolations = 1;  // a file of a kind not allowed
inline constexpr std::uint32_t kExitErrors = 2;      // a file that cannot be read
inline constexpr std::uint32_t kExitFailure = 4;     // the command line, the log, a failure

struct TCheckMode {
  bool On = false;
  // The kinds allowed; "8" also allows Text that is empty or pure ASCII,
  // which is well-formed UTF-8 as it stands.
  TCharsetKinds Allowed;
  bool AsciiAllowed = false;
  std::int32_t Violations = 0;
  // The result lines of the violations and of the files that cannot be
  // read, in scan order, for the report after the summary.
  TCompactLines Reported;
  // kExitFailure, once the command line, the log or the run failed.
  std::uint32_t Failures = 0;
};

// Adds the kinds named by the letters of /P (t u r 8 b, either case); no
// letters at all mean "8b". False, with nothing added, when a letter names
// no kind.
bool AddAllowedKinds(std::u16string_view letters, TCheckMode& mode);

// The allowed kinds by their display names, "ASCII-Text" for Text that only
// "8" allows: "ASCII-Text, UTF-8, UTF-8-BOM".
std::u16string AllowedNames(const TCheckMode& mode);

// Judges one checked file and keeps its line for the report when it breaks
// the rules or cannot be read; true for a violation.
bool CheckFile(TCheckMode& mode, TCharsetKind kind, const TFileFacts& facts,
               const std::u16string& path);

// The lines that follow the summary's empty line: the reported files.
void WriteCheckReport(const TCheckMode& mode);

// The exit status of the run; 0 without /P.
std::uint32_t CheckExitStatus(const TCheckMode& mode, std::int32_t errorCount);

// The last line of the run: "Verstöße: 3  |  Exitcode: 1".
void WriteCheckResult(const TCheckMode& mode, std::int32_t errorCount);
