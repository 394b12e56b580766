/*
 * Judges a file's character set and findings against the permitted kinds and turns the counted
 * outcomes into the exit status. AddAllowedKinds builds the mode from letters, and Judge compares
 * one file with it without changing anything. JudgeFile wraps Judge and counts violations in the
 * mode it is given; ExitStatus reads the count from RunSettings.Check, so a file judged against
 * another mode object does not show there.
 */
#include "app/check_mode.h"

#include "app/kind_letters.h"
#include "app/run_settings.h"
#include "app/run_status.h"

namespace {

// Empty and pure ASCII files are of kind ckText, but their bytes are valid UTF-8 as well;
// AsciiAllowed lets them pass where other text without a mark is refused.
bool KindAllowed(const TCheckMode& mode, TCharsetKind kind, const TFileFacts& facts) {
  if (mode.Allowed.Contains(kind)) return true;
  return kind == ckText && mode.AsciiAllowed &&
         (facts.text == TTextDetail::kEmpty || facts.text == TTextDetail::kAscii);
}

// The first suspicious character of the text, by its place.
std::optional<TSuspect> FirstSuspect(const TFileFacts& facts) {
  std::optional<TSuspect> first;
  std::uint64_t at = 0;
  for (std::size_t k = 0; k < kSuspectCount; ++k) {
    const auto& place = facts.Places().suspects[k];
    // The strict comparison keeps the lower-numbered suspect when two share an offset; at counts
    // only once first is set.
    if (place && (!first || place->offset < at)) {
      first = static_cast<TSuspect>(k);
      at = place->offset;
    }
  }
  return first;
}

}  // namespace

// Gives at most one fault, the first that applies, so the order of the tests is part of the
// result. Wide text without a mark is tested before binary data, so BinaryAllowed does not excuse
// it. Permitted binary data ends the chain there and skips the kind and suspect tests too. A
// ckError file gets the untouched verdict.
TVerdict Judge(const TCheckMode& mode, TCharsetKind kind, const TFileFacts& facts) {
  TVerdict verdict;
  if (kind == ckError) return verdict;
  if (kind == ckText && facts.form != TUnicodeForm::kNone) {
    verdict.fault = TFault::kWideWithoutMark;
  } else if (IsBinary(facts)) {
    // Binary data that x lets pass is no text to judge further.
    if (!mode.BinaryAllowed) verdict.fault = TFault::kBinary;
  } else if (kind == ckUnicode && facts.firstInvalid) {
    verdict.fault = TFault::kBrokenUnicode;
  } else if (kind == ckUtf8Bom && facts.firstInvalid) {
    verdict.fault = TFault::kBrokenUtf8Bom;
  } else if (facts.Places().firstSurrogate) {
    verdict.fault = TFault::kSurrogate;
  } else if (!KindAllowed(mode, kind, facts)) {
    verdict.fault = TFault::kKind;
  } else if (mode.SuspectsForbidden) {
    if (const std::optional<TSuspect> suspect = FirstSuspect(facts)) {
      verdict.fault = TFault::kSuspect;
      verdict.suspect = *suspect;
    }
  }
  return verdict;
}

TCheckMode DefaultCheckMode() {
  TCheckMode mode;
  // No letters means no kind was named, which leads to the default kinds.
  AddAllowedKinds(u"", mode);
  return mode;
}

bool AddAllowedKinds(std::u16string_view letters, TCheckMode& mode) {
  // Letters are applied to a copy, so an unknown one after several good ones returns false with
  // the caller's mode unchanged.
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
    // These are added to whatever mode already allows, not put in its place.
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
    // ASCII gets its own name only while ckText as a whole is not allowed, so the two never appear
    // together.
    const bool asciiOnly = kind == ckText && !allowed && mode.AsciiAllowed;
    if (!allowed && !asciiOnly) continue;
    if (!names.empty()) names += u", ";
    names += asciiOnly ? u"ASCII-Text" : KindNames[kind];
  }
  if (mode.BinaryAllowed) names += u", Binärdateien übergehen";
  if (mode.SuspectsForbidden) names += u", keine verdächtigen Zeichen";
  return names;
}

TVerdict JudgeFile(TCheckMode& mode, TCharsetKind kind, const TFileFacts& facts) {
  const TVerdict verdict = Judge(mode, kind, facts);
  if (verdict.violation()) ++mode.Violations;
  return verdict;
}

std::uint32_t ExitStatus() {
  const TCheckMode& mode = RunSettings.Check;
  // With checking off the status is 0 even after a failed run; otherwise the outcomes are ORed
  // together, so one does not replace another.
  if (!mode.On) return 0;
  std::uint32_t status = RunStatus.Failed() ? kExitFailure : 0;
  if (mode.Violations > 0) status |= kExitViolations;
  if (RunSettings.ErrorCount > 0) status |= kExitErrors;
  if (RunSettings.Convert.Refused > 0) status |= kExitRefused;
  return status;
}
