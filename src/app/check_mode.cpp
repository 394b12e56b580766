#include "app/check_mode.h"

#include "LxKonsole/konsole.h"
#include "app/scan.h"
#include "app/summary.h"
#include "common/ustring.h"
#include "platform/text.h"

namespace {

bool IsAllowed(const TCheckMode& mode, TCharsetKind kind, const TFileFacts& facts) {
  if (mode.Allowed.Contains(kind)) return true;
  return kind == ckText && mode.AsciiAllowed &&
         (facts.text == TTextDetail::kEmpty || facts.text == TTextDetail::kAscii);
}

}  // namespace

bool AddAllowedKinds(std::u16string_view letters, TCheckMode& mode) {
  if (letters.empty()) letters = u"8b";
  TCheckMode added = mode;
  for (char16_t letter : platform::UpperCase(letters)) {
    switch (letter) {
      case u'T': added.Allowed.Include(ckText); break;
      case u'U': added.Allowed.Include(ckUnicode); break;
      case u'R': added.Allowed.Include(ckRtf); break;
      case u'8': added.Allowed.Include(ckUtf8); added.AsciiAllowed = true; break;
      case u'B': added.Allowed.Include(ckUtf8Bom); break;
      default: return false;
    }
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

bool CheckFile(TCheckMode& mode, TCharsetKind kind, const TFileFacts& facts,
               const std::u16string& path) {
  const bool violation = kind != ckError && !IsAllowed(mode, kind, facts);
  if (kind != ckError && !violation) return false;
  if (violation) ++mode.Violations;
  std::u16string line = ResultLine(kind, path);
  if (facts.line) line += FormatText(u" (Zeile %s)", {FromAscii(std::to_string(*facts.line))});
  mode.Reported.push_back(line);
  return violation;
}

void WriteCheckReport(const TCheckMode& mode) {
  mode.Reported.ForEach([](const std::u16string& line) { ConsoleWriteLn(line); });
}

std::uint32_t CheckExitStatus(const TCheckMode& mode, std::int32_t errorCount) {
  if (!mode.On) return 0;
  std::uint32_t status = mode.Failures;
  if (mode.Violations > 0) status |= kExitViolations;
  if (errorCount > 0) status |= kExitErrors;
  return status;
}

void WriteCheckResult(const TCheckMode& mode, std::int32_t errorCount) {
  ConsoleWriteLn(FormatText(u"Verstöße: %s  |  Exitcode: %s",
                            {GroupThousands(mode.Violations),
                             FromAscii(std::to_string(CheckExitStatus(mode, errorCount)))}));
}
