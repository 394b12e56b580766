// The check mode (/P): which kinds a run allows, which files break that, and
// the exit status that tells a script the outcome.
//
// A violation is a readable file whose kind is not allowed; files that
// cannot be read (Fehler) are counted apart. Both are judged over every file
// checked, whatever /F lists in the log. In check mode the keyboard is never
// read (no Esc poll, no question, no help pause), and a log is written only
// when /E names one. Without /P nothing here takes effect, and every run
// ends with exit status 0. What the check mode writes is its report
// (check_report.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "detect/charset_kind.h"
#include "detect/file_facts.h"

struct TCheckMode {
  bool On = false;
  // The kinds allowed; "8" also allows Text that is empty or pure ASCII,
  // which is well-formed UTF-8 as it stands.
  TCharsetKinds Allowed;
  bool AsciiAllowed = false;
  // The modifiers: binary files pass (x); suspicious characters in UTF-8
  // are violations (s).
  bool BinaryAllowed = false;
  bool SuspectsForbidden = false;
  std::int32_t Violations = 0;
};

// Adds the kinds named by the letters of /P (those of /F, either case) and
// the modifiers x and s; no kind letter at all means "8b". False, with
// nothing added, when a letter is neither.
bool AddAllowedKinds(std::u16string_view letters, TCheckMode& mode);

// The allowed kinds by their display names, "ASCII-Text" for Text that only
// "8" allows: "ASCII-Text, UTF-8, UTF-8-BOM".
std::u16string AllowedNames(const TCheckMode& mode);

// True when the mode allows a readable file of this kind and these facts.
bool Allows(const TCheckMode& mode, TCharsetKind kind, const TFileFacts& facts);

// Judges one checked file and counts it when it breaks the rules; true for
// a violation. A file that cannot be read is none.
bool JudgeFile(TCheckMode& mode, TCharsetKind kind, const TFileFacts& facts);

// The exit status of the run as it stands: 0 without /P; with it the bits of
// the violations, the unreadable files and the failures recorded so far
// (run_status.h).
std::uint32_t ExitStatus();
