/*
 * Turns the result and facts of one checked file into the findings a CI report prints, each with
 * rule, level, German message and place. FindingsOf leads: a file that could not be read or was
 * converted is settled early, otherwise the verdict's fault comes first and the remaining
 * suspicious characters follow. The message helpers and FaultFinding serve it alone. RuleInfo,
 * ReportPathOf and Fingerprint work on what it yields: the rule's id and the path's text go into
 * the hash that names a finding from run to run. The one shared state read here is
 * RunSettings.Check.
 */
#include "app/findings.h"

#include <array>

#include "app/check_mode.h"
#include "app/check_report.h"
#include "app/conversion.h"
#include "app/run_settings.h"
#include "common/ustring.h"
#include "platform/paths.h"

namespace {

// RuleInfo indexes this table by the enumerator's value, so the rows must stand in the order of
// TFindingRule, from kUnreadable to kSuspect. A new rule needs its row at the same position and a
// higher kFindingRuleCount; with too few rows the last ones would hold null pointers. The ids go
// into Fingerprint, so changing one changes the fingerprint of each finding under that rule.
constexpr std::array<TFindingRuleInfo, kFindingRuleCount> kRules = {{
    {"zscheck/unreadable", "Unreadable", u"Die Datei kann nicht gelesen werden.",
     u"Die Datei wurde gefunden, ließ sich aber nicht öffnen oder lesen (fehlende Rechte, "
     u"ein Gerät, eine Datei, die beim Lesen kürzer wurde)."},
    {"zscheck/text-8bit", "EightBitText", u"Die Datei ist 8-Bit-Text, kein UTF-8.",
     u"Ein Byte ist in UTF-8 nicht gültig: die Datei ist in einer Codepage wie Windows-1252 "
     u"gespeichert. In UTF-8 umwandeln."},
    {"zscheck/text-ascii", "AsciiText", u"Die Datei ist ASCII-Text ohne Byte-Order-Mark.",
     u"Die Regel verlangt eine Byte-Order-Mark (UTF-8-BOM); die Datei hat keine."},
    {"zscheck/unicode", "Unicode", u"Die Datei ist UTF-16 (Unicode).",
     u"Die Datei beginnt mit der Byte-Order-Mark von UTF-16 oder UTF-32. In UTF-8 umwandeln."},
    {"zscheck/rtf", "Rtf", u"Die Datei ist RTF.",
     u"Die Datei beginnt mit der RTF-Kennung und ist kein reiner Text."},
    {"zscheck/utf8", "Utf8", u"Die Datei ist UTF-8 ohne Byte-Order-Mark.",
     u"Die Regel lässt UTF-8 ohne Byte-Order-Mark nicht zu."},
    {"zscheck/utf8-bom", "Utf8Bom", u"Die Datei ist UTF-8 mit Byte-Order-Mark.",
     u"Die Regel lässt die Byte-Order-Mark EF BB BF nicht zu. Die Marke entfernen."},
    {"zscheck/binary", "Binary", u"Die Datei ist binär.",
     u"Die Datei enthält ein NUL-Byte, das keine Textkodierung erklärt. Mit /P:x werden "
     u"Binärdateien übergangen."},
    {"zscheck/wide-without-mark", "WideWithoutMark",
     u"Die Datei ist UTF-16 oder UTF-32 ohne Byte-Order-Mark.",
     u"Ohne Byte-Order-Mark kann kein Leser die Byte-Reihenfolge sicher wissen. Eine "
     u"Byte-Order-Mark hinzufügen oder in UTF-8 umwandeln."},
    {"zscheck/unicode-invalid", "BrokenUnicode", u"Die UTF-16-Datei ist fehlerhaft.",
     u"Ein Surrogat ohne Partner oder ein halbes letztes Zeichen: kein Decoder liest die "
     u"Datei unverändert."},
    {"zscheck/utf8-bom-invalid", "BrokenUtf8Bom",
     u"Nach der UTF-8-Byte-Order-Mark folgt kein UTF-8.",
     u"Die Datei beginnt mit EF BB BF, ihr Text ist aber in einer anderen Kodierung "
     u"gespeichert."},
    {"zscheck/surrogate", "EncodedSurrogate", u"Die Datei enthält ein kodiertes Surrogat.",
     u"UTF-8 darf keine Surrogate (ED A0 80 bis ED BF BF) enthalten; strenge Decoder lehnen "
     u"die Datei ab."},
    {"zscheck/suspect", "SuspiciousCharacter", u"Die Datei enthält verdächtige Zeichen.",
     u"U+FFFD, C1-Steuerzeichen, doppelt kodiertes UTF-8 oder Richtungssteuerzeichen: "
     u"gültiges UTF-8, das auf verdorbenen oder täuschenden Text deutet. Mit /P:s sind sie "
     u"Verstöße."},
}};

std::u16string Number(std::uint64_t n) { return FromAscii(std::to_string(n)); }

// The high four bits pick the first digit, the low four the second: 0xE4 gives 14 and 4, hence
// "0xE4".
std::u16string Hex(std::uint8_t byte) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  return std::u16string(u"0x") + kHex[byte >> 4] + kHex[byte & 15];
}

// FaultFinding and FindingsOf pass the finding's own line and column, so these must be set before
// the message is made; then text and fields name the same place. 3 and 7 give "Zeile 3, Spalte 7".
std::u16string Place(std::uint64_t line, std::uint64_t column) {
  return FormatText(u"Zeile %s, Spalte %s", {Number(line), Number(column)});
}

const char16_t* FormText(TUnicodeForm form) {
  switch (form) {
    case TUnicodeForm::kUtf16Le: return u"UTF-16 LE";
    case TUnicodeForm::kUtf16Be: return u"UTF-16 BE";
    case TUnicodeForm::kUtf32Le: return u"UTF-32 LE";
    case TUnicodeForm::kUtf32Be: return u"UTF-32 BE";
    case TUnicodeForm::kNone: break;
  }
  // Reached for kNone, so that a message still names an encoding where the exact form is not
  // known.
  return u"UTF-16";
}

// Message and discriminator stay empty for the caller to fill. As the whole finding is made anew,
// a caller that assigns it over an existing one must set them afterwards.
TFinding At(TFindingLevel level, TFindingRule rule, const TTextPosition& place) {
  return TFinding{level, rule, u"", place.line, place.column, std::string()};
}

// The finding of the fault that the verdict names.
TFinding FaultFinding(const TFileResult& result, const TVerdict& verdict,
                      const std::u16string& allowed) {
  const TFileFacts& facts = result.facts;
  TFinding finding{TFindingLevel::kViolation, TFindingRule::kUtf8, u"", 1, 1, std::string()};
  switch (verdict.fault) {
    case TFault::kNone:
      break;
    case TFault::kWideWithoutMark:
      finding.rule = TFindingRule::kWideWithoutMark;
      finding.message = FormatText(
          u"%s ohne BOM: die Byte-Reihenfolge ist nicht sicher; eine Byte-Order-Mark hinzufügen",
          {FormText(facts.form)});
      break;
    case TFault::kBinary:
      // The place is dereferenced without a test: a verdict of kBinary requires that the facts
      // hold the first NUL. The surrogate and suspect cases rely on their places in the same way.
      finding = At(TFindingLevel::kViolation, TFindingRule::kBinary, *facts.Places().firstNul);
      finding.message = FormatText(u"Binärdatei: NUL-Byte in %s", {Place(finding.line, finding.column)});
      break;
    case TFault::kBrokenUnicode:
      finding.rule = TFindingRule::kBrokenUnicode;
      // Here the message names a byte position instead of line and column, which stay at 1.
      // firstInvalid must be set for this fault.
      finding.message = FormatText(u"%s: ungültig ab Byte %s (Surrogat ohne Partner oder halbes Zeichen)",
                                   {FormText(facts.form), Number(*facts.firstInvalid)});
      break;
    case TFault::kBrokenUtf8Bom:
      finding.rule = TFindingRule::kBrokenUtf8Bom;
      finding.line = facts.line.value_or(1);
      finding.column = facts.column.value_or(1);
      finding.message = FormatText(u"UTF-8-BOM: Byte %s in %s ist kein UTF-8",
                                   {Hex(facts.invalidByte.value_or(0)), Place(finding.line, finding.column)});
      break;
    case TFault::kSurrogate:
      finding = At(TFindingLevel::kViolation, TFindingRule::kSurrogate, *facts.Places().firstSurrogate);
      finding.message = FormatText(u"%s: kodiertes Surrogat in %s",
                                   {KindNames[result.kind], Place(finding.line, finding.column)});
      break;
    case TFault::kSuspect: {
      const auto& place = facts.Places().suspects[static_cast<std::size_t>(verdict.suspect)];
      finding = At(TFindingLevel::kViolation, TFindingRule::kSuspect, *place);
      finding.message = FormatText(u"verdächtig: %s in %s; %s",
                                   {SuspectName(verdict.suspect), Place(finding.line, finding.column), allowed});
      // The kind's number in decimal, the same form FindingsOf gives its own suspect findings. A
      // kind thus keeps its fingerprint whether the verdict names it or the loop there finds it.
      finding.discriminator = std::to_string(static_cast<int>(verdict.suspect));
      break;
    }
    case TFault::kKind:
      switch (result.kind) {
        case ckText:
          // Text splits into two rules: 8-bit text has an offending byte to point at, while ASCII
          // and empty text share kAsciiText and are told apart by the message alone.
          if (facts.text == TTextDetail::kEightBit) {
            finding.rule = TFindingRule::kEightBitText;
            finding.line = facts.line.value_or(1);
            finding.column = facts.column.value_or(1);
            std::u16string page;
            // Without a name for the code page the guess is left out of the message; `page` brings
            // its own "; " so that no stray separator remains.
            if (const char* name = CodePageName(facts.codePage)) {
              page = u"; vermutlich " + FromAscii(name);
            }
            finding.message = FormatText(u"Text (8 Bit): Byte %s in %s%s; %s",
                                         {Hex(facts.invalidByte.value_or(0)),
                                          Place(finding.line, finding.column), page, allowed});
          } else {
            finding.rule = TFindingRule::kAsciiText;
            finding.message = FormatText(u"%s; %s", {facts.text == TTextDetail::kEmpty
                                                          ? u"Text (leer)"
                                                          : u"Text (ASCII)",
                                                      allowed});
          }
          break;
        case ckUnicode:
          finding.rule = TFindingRule::kUnicode;
          finding.message = FormatText(u"Unicode (%s); %s", {FormText(facts.form), allowed});
          break;
        case ckRtf:
          finding.rule = TFindingRule::kRtf;
          finding.message = FormatText(u"RTF; %s", {allowed});
          break;
        case ckUtf8:
          finding.rule = TFindingRule::kUtf8;
          if (facts.Places().firstNonAscii) {
            finding.line = facts.Places().firstNonAscii->line;
            finding.column = facts.Places().firstNonAscii->column;
          }
          finding.message = FormatText(u"UTF-8: erstes Zeichen über ASCII in %s; %s",
                                       {Place(finding.line, finding.column), allowed});
          break;
        case ckUtf8Bom:
          finding.rule = TFindingRule::kUtf8Bom;
          finding.message = FormatText(u"UTF-8-BOM: Byte-Order-Mark EF BB BF; %s", {allowed});
          break;
        // FindingsOf returns before judging a file of this kind, so no message is made here.
        case ckError:
          break;
      }
      break;
  }
  return finding;
}

}  // namespace

const TFindingRuleInfo& RuleInfo(TFindingRule rule) { return kRules[static_cast<int>(rule)]; }

std::vector<TFinding> FindingsOf(const TFileReport& file) {
  const TFileResult& result = file.result;
  std::vector<TFinding> findings;
  if (result.kind == ckError) {
    const char16_t* why = u"die Datei kann nicht gelesen werden";
    // With kNone the general sentence set above stands.
    switch (result.facts.failure) {
      case TReadFailure::kNotFound: why = u"die Datei wurde nicht gefunden"; break;
      case TReadFailure::kAccessDenied:
        why = u"kein Zugriff auf die Datei, oder sie ist keine gewöhnliche Datei";
        break;
      case TReadFailure::kReadFailed:
        why = u"das Lesen schlug fehl, oder die Datei wurde beim Lesen kürzer";
        break;
      case TReadFailure::kNone: break;
    }
    findings.push_back({TFindingLevel::kError, TFindingRule::kUnreadable,
                        FormatText(u"Fehler: %s", {why}), 1, 1, std::string()});
    return findings;
  }
  // Converted (/K /W): no longer what it was.
  if (file.conversion != nullptr && file.conversion->action == TConversionAction::kConverted) {
    // Only a finished conversion ends here; a file with any other action recorded is still judged
    // as it stands.
    return findings;
  }
  // The mode is needed even when the report brings a verdict: it supplies the list of allowed
  // kinds and decides the level of the suspects below.
  const TCheckMode mode = RunSettings.Check.On ? RunSettings.Check : DefaultCheckMode();
  const TVerdict verdict = file.verdict ? *file.verdict : Judge(mode, result.kind, result.facts);
  const std::u16string allowed = FormatText(u"erlaubt: %s", {AllowedNames(mode)});
  if (verdict.violation()) findings.push_back(FaultFinding(result, verdict, allowed));
  // Every other kind of suspicious character is a warning, or a violation
  // where the mode forbids them; the one the verdict named stands already.
  const TFileFacts& facts = result.facts;
  for (std::size_t k = 0; k < kSuspectCount; ++k) {
    const auto suspect = static_cast<TSuspect>(k);
    if (!facts.Places().suspects[k]) continue;
    // If the verdict names kind 1 and places exist for kinds 1 and 3, only 3 is added here. If it
    // names another fault, such as a NUL byte, both are added.
    if (verdict.fault == TFault::kSuspect && verdict.suspect == suspect) continue;
    TFinding finding = At(mode.SuspectsForbidden ? TFindingLevel::kViolation : TFindingLevel::kWarning,
                          TFindingRule::kSuspect, *facts.Places().suspects[k]);
    finding.message = FormatText(u"verdächtig: %s in %s",
                                 {SuspectName(suspect), Place(finding.line, finding.column)});
    finding.discriminator = std::to_string(k);
    findings.push_back(std::move(finding));
  }
  return findings;
}

TReportPath ReportPathOf(const TFileResult& result) {
  const std::u16string relative(RelativePathOf(result));
  // A listed entry may itself be an absolute path; it is then reported by the file's full path, as
  // is a file with no relative one.
  if (relative.empty() || platform::IsAbsolutePath(relative)) {
    return TReportPath{result.path, true};
  }
  return TReportPath{relative, false};
}

// Line, column, level and message stay out of the hash, so a fault that moves within the file, or
// a warning that becomes a violation, keeps its fingerprint. Two findings of one rule in one file
// therefore differ only by their discriminator.
std::string Fingerprint(const TReportPath& path, const TFinding& finding) {
  // FNV-1a: small, fixed, the same on every platform and in every version.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  auto add = [&hash](std::string_view bytes) {
    for (const char c : bytes) {
      // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
      // would give other hashes on other platforms. The product wraps modulo 2^64, as FNV-1a
      // intends.
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3ull;
    }
  };
  add(RuleInfo(finding.rule).id);
  // The NUL parts the fields, so that "ab" and "c" do not hash like "a" and "bc". The length is
  // given because a view made from the literal alone would be empty.
  add(std::string_view("\0", 1));
  add(LossyUtf8(path.text));
  if (!finding.discriminator.empty()) {
    add(std::string_view("\0", 1));
    add(finding.discriminator);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  // Filled from the right, the lowest four bits first, so leading zeros stay: a hash of 0x1f gives
  // fourteen zeros and then "1f".
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = kHex[hash & 15];
  return out;
}
