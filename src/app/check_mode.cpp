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
  if (letters.empty()) letters = u"8b";
  TCheckMode added = mode;
  for (char16_t letter : letters) {
    const std::optional<TCharsetKind> kind = KindOfLetter(letter);
    if (!kind) return false;
    added.Allowed.Include(*kind);
    if (*kind == ckUtf8) added.AsciiAllowed = true;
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
  return status;
}
