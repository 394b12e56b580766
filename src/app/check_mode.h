// The check mode (/P): which kinds a run allows, which files break that, and
// the exit status that tells a script the outcome.
//
// A violation is a readable file whose kind is not allowed, or one whose
// facts say it is no text a reader can trust, whatever its kind: binary data
// (unless x lets it pass), UTF-16 or UTF-32 without a byte-order mark (no
// reader can know its byte order for sure), UTF-16 with a mark that breaks,
// a UTF-8-BOM file whose text after the mark is no UTF-8, encoded surrogates
// in UTF-8, and with s suspicious characters. Files that cannot be read
// (Fehler) are counted apart. Both are judged over every file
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

// Why a readable file breaks the rules, in the order they are looked for:
// the first that holds is the one reported.
enum class TFault : std::uint8_t {
  kNone,             // none: the file is allowed
  kWideWithoutMark,  // UTF-16 or UTF-32 without a byte-order mark
  kBinary,           // a NUL byte that no form explains
  kBrokenUnicode,    // UTF-16 or UTF-32 with a mark, and a unit that breaks it
  kBrokenUtf8Bom,    // a UTF-8 mark before text that is no UTF-8
  kSurrogate,        // an encoded surrogate half in UTF-8
  kKind,             // a kind the mode does not allow
  kSuspect,          // a suspicious character, where s forbids them
};

struct TVerdict {
  TFault fault = TFault::kNone;
  // kSuspect: the kind of the first suspicious character in the text.
  TSuspect suspect = TSuspect::kReplacement;
  bool violation() const { return fault != TFault::kNone; }
};

// The verdict of the mode on a readable file of this kind and these facts.
TVerdict Judge(const TCheckMode& mode, TCharsetKind kind, const TFileFacts& facts);

// The mode that /P alone gives (8b), by which the reports judge a run
// without /P.
TCheckMode DefaultCheckMode();

// Judges one checked file and counts it when it breaks the rules. A file
// that cannot be read has no fault.
TVerdict JudgeFile(TCheckMode& mode, TCharsetKind kind, const TFileFacts& facts);

// The exit status of the run as it stands: 0 without /P; with it the bits of
// the violations, the unreadable files and the failures recorded so far
// (run_status.h).
std::uint32_t ExitStatus();
