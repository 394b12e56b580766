#include "app/findings.h"

#include <array>

#include "app/check_mode.h"
#include "app/conversion.h"
#include "app/run_settings.h"
#include "common/ustring.h"
#include "platform/paths.h"

namespace {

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
     u"Die Datei beginnt mit der Byte-Order-Mark von UTF-16. In UTF-8 umwandeln."},
    {"zscheck/rtf", "Rtf", u"Die Datei ist RTF.",
     u"Die Datei beginnt mit der RTF-Kennung und ist kein reiner Text."},
    {"zscheck/utf8", "Utf8", u"Die Datei ist UTF-8 ohne Byte-Order-Mark.",
     u"Die Regel lässt UTF-8 ohne Byte-Order-Mark nicht zu."},
    {"zscheck/utf8-bom", "Utf8Bom", u"Die Datei ist UTF-8 mit Byte-Order-Mark.",
     u"Die Regel lässt die Byte-Order-Mark EF BB BF nicht zu. Die Marke entfernen."},
}};

// The check mode of the run, or without /P the one /P alone would have:
// UTF-8 of either kind and ASCII text.
TCheckMode Policy() {
  if (RunSettings.Check.On) return RunSettings.Check;
  TCheckMode policy;
  AddAllowedKinds(u"", policy);
  return policy;
}

std::u16string Number(std::uint64_t n) { return FromAscii(std::to_string(n)); }

std::u16string Place(const TFinding& finding) {
  return FormatText(u"Zeile %s, Spalte %s", {Number(finding.line), Number(finding.column)});
}

}  // namespace

const TFindingRuleInfo& RuleInfo(TFindingRule rule) { return kRules[static_cast<int>(rule)]; }

std::vector<TFinding> FindingsOf(const TFileReport& file) {
  const TFileResult& result = file.result;
  const TFileFacts& facts = result.facts;
  std::vector<TFinding> findings;
  if (result.kind == ckError) {
    findings.push_back({TFindingLevel::kError, TFindingRule::kUnreadable,
                        u"Fehler: die Datei kann nicht gelesen werden", 1, 1});
    return findings;
  }
  // Converted (/K /W): no longer what it was.
  if (file.conversion != nullptr && file.conversion->action == TConversionAction::kConverted) {
    return findings;
  }
  const TCheckMode policy = Policy();
  const bool violation = file.violation ? *file.violation : !Allows(policy, result.kind, facts);
  if (!violation) return findings;
  const std::u16string allowed = FormatText(u"erlaubt: %s", {AllowedNames(policy)});
  TFinding finding{TFindingLevel::kViolation, TFindingRule::kUtf8, u"", 1, 1};
  switch (result.kind) {
    case ckText:
      if (facts.text == TTextDetail::kEightBit) {
        finding.rule = TFindingRule::kEightBitText;
        if (facts.line) finding.line = *facts.line;
        finding.message = FormatText(u"Text (8 Bit) in %s; %s", {Place(finding), allowed});
      } else {
        finding.rule = TFindingRule::kAsciiText;
        finding.message = FormatText(u"%s; %s",
                                     {facts.text == TTextDetail::kEmpty ? u"Text (leer)"
                                                                         : u"Text (ASCII)",
                                      allowed});
      }
      break;
    case ckUnicode:
      finding.rule = TFindingRule::kUnicode;
      finding.message = FormatText(u"Unicode (UTF-16); %s", {allowed});
      break;
    case ckRtf:
      finding.rule = TFindingRule::kRtf;
      finding.message = FormatText(u"RTF; %s", {allowed});
      break;
    case ckUtf8:
      finding.rule = TFindingRule::kUtf8;
      finding.message = FormatText(u"UTF-8; %s", {allowed});
      break;
    case ckUtf8Bom:
      finding.rule = TFindingRule::kUtf8Bom;
      finding.message = FormatText(u"UTF-8-BOM; %s", {allowed});
      break;
    case ckError:
      break;
  }
  findings.push_back(std::move(finding));
  return findings;
}

TReportPath ReportPathOf(const TFileResult& result) {
  if (result.relative.empty() || platform::IsAbsolutePath(result.relative)) {
    return TReportPath{result.path, true};
  }
  return TReportPath{result.relative, false};
}

std::string Fingerprint(const TReportPath& path, const TFinding& finding) {
  // FNV-1a: small, fixed, the same on every platform and in every version.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  auto add = [&hash](std::string_view bytes) {
    for (const char c : bytes) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3ull;
    }
  };
  add(RuleInfo(finding.rule).id);
  add(std::string_view("\0", 1));
  add(LossyUtf8(path.text));
  static const char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = kHex[hash & 15];
  return out;
}
