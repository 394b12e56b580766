#include "app/check_report.h"

#include "LxKonsole/konsole.h"
#include "app/check_mode.h"
#include "app/result_lines.h"
#include "app/run_settings.h"
#include "common/ustring.h"

namespace {

std::u16string Number(std::uint64_t n) { return FromAscii(std::to_string(n)); }

std::u16string AtLine(const std::u16string& what, std::uint64_t line) {
  return FormatText(u" (%s, Zeile %s)", {what, Number(line)});
}

// The short reason after the path, for a fault that the kind alone does
// not show; an 8-bit Text file keeps the line of its first byte that is not
// UTF-8, as always.
std::u16string Reason(const TFileResult& result, const TVerdict& verdict) {
  const TFileFacts& facts = result.facts;
  switch (verdict.fault) {
    case TFault::kNone:
      break;
    case TFault::kWideWithoutMark:
      return facts.form == TUnicodeForm::kUtf32Le || facts.form == TUnicodeForm::kUtf32Be
                 ? u" (UTF-32 ohne BOM)"
                 : u" (UTF-16 ohne BOM)";
    case TFault::kBinary:
      return u" (binär)";
    case TFault::kBrokenUnicode:
      return FormatText(u" (ungültig ab Byte %s)", {Number(*facts.firstInvalid)});
    case TFault::kBrokenUtf8Bom:
      return AtLine(u"kein UTF-8", facts.line.value_or(1));
    case TFault::kSurrogate:
      return AtLine(u"Surrogat", facts.firstSurrogate->line);
    case TFault::kKind:
      if (facts.line) return FormatText(u" (Zeile %s)", {Number(*facts.line)});
      break;
    case TFault::kSuspect:
      return AtLine(u"verdächtig: " + SuspectName(verdict.suspect),
                    facts.suspects[static_cast<std::size_t>(verdict.suspect)]->line);
  }
  return std::u16string();
}

}  // namespace

std::u16string SuspectName(TSuspect suspect) {
  switch (suspect) {
    case TSuspect::kReplacement: return u"U+FFFD";
    case TSuspect::kC1Control: return u"C1-Steuerzeichen";
    case TSuspect::kDoubleEncoded: return u"doppelt kodiert";
    case TSuspect::kBidiControl: return u"Richtungssteuerzeichen";
  }
  return std::u16string();
}

void TCheckReport::Report(const TFileReport& file) {
  const TFileResult& result = file.result;
  const TVerdict verdict = file.verdict.value_or(TVerdict{});
  if (result.kind != ckError && !verdict.violation()) return;
  reported_.push_back(ResultLine(result.kind, result.path) + Reason(result, verdict));
}

void TCheckReport::BeforeSummary() {
  // A quiet run whose report for CI goes to standard output lets that
  // report name the files.
  if (RunSettings.Quiet && ReportToStandardOutput()) return;
  reported_.ForEach([](const std::u16string& line) { ConsoleWriteLn(line); });
}

void TCheckReport::Close() {
  if (RunSettings.Quiet && ExitStatus() == 0) return;
  ConsoleWriteLn(FormatText(u"Verstöße: %s  |  Exitcode: %s",
                            {GroupThousands(RunSettings.Check.Violations),
                             FromAscii(std::to_string(ExitStatus()))}));
}
