#include "app/check_mode.h"

#include "app/kind_letters.h"
#include "app/run_settings.h"
#include "app/run_status.h"

bool Allows(const TCheckMode& mode, TCharsetKind kind, const TFileFacts& facts) {
  if (mode.Allowed.Contains(kind)) return true;
  return kind == ckText && mode.AsciiAllowed &&
         (facts.text == TTextDetail::kEmpty || facts.text == TTextDetail::kAscii);
}

bool AddAllowedKinds(std::u16string_view letters, TCheckMode& mode) {
  TCheckMode added = mode;
  bool kinds = false;
  for (char16_t letter : letters) {
    if (letter == u'x' || letter == u'X') {
      added.BinaryAllowed = true;
    } else if (letter == u's' || letter == u'S') {
      added.SuspectsForbidden = true;
    } else if (const std::optional<TCharsetKind> kind = KindOfLetter(letter)) {
      added.Allowed.Include(*kind);
      if (*kind == ckUtf8) added.AsciiAllowed = true;
      kinds = true;
    } else {
      return false;
    }
  }
  // Modifiers alone leave the kinds at their default.
  if (!kinds) {
    added.Allowed.Include(ckUtf8);
    added.Allowed.Include(ckUtf8Bom);
    added.AsciiAllowed = true;
  }
  mode = added;
  return true;
}

std::u16string AllowedNames(const TCheckMode& mode) {
  std::u16string names;
  for (int kind = ckText; kind < kCharsetKindCount; ++kind) {
    const bool allowed = mode.Allowed.Contains(static_cast<TCharsetKind>(kind));
    const bool asciiOnly = kind == ckText && !allowed && mode.AsciiAllowed;
    if (!allowed && !asciiOnly) continue;
    if (!names.empty()) names += u", ";
    names += asciiOnly ? u"ASCII-Text" : KindNames[kind];
  }
  if (mode.BinaryAllowed) names += u", Binärdateien übergehen";
  if (mode.SuspectsForbidden) names += u", keine verdächtigen Zeichen";
  return names;
}

bool JudgeFile(TCheckMode& mode, TCharsetKind kind, const TFileFacts& facts) {
  const bool violation = kind != ckError && !Allows(mode, kind, facts);
  if (violation) ++mode.Violations;
  return violation;
}

std::uint32_t ExitStatus() {
  const TCheckMode& mode = RunSettings.Check;
  if (!mode.On) return 0;
  std::uint32_t status = RunStatus.Failed() ? kExitFailure : 0;
  if (mode.Violations > 0) status |= kExitViolations;
  if (RunSettings.ErrorCount > 0) status |= kExitErrors;
  if (RunSettings.Convert.Refused > 0) status |= kExitRefused;
  return status;
}
