#include "app/summary.h"

#include "LxKonsole/konsole.h"
#include "app/run_settings.h"
#include "common/ustring.h"

std::u16string GroupThousands(std::int32_t count) {
  std::u16string digits = FromAscii(std::to_string(count));
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, u'.');
  return digits;
}

void ReportSummary() {
  ConsoleWriteLn(u"");
  ConsoleWriteLn(u"");
  for (const std::u16string& line : *RunSettings.ResultLines) ConsoleWriteLn(line);
  ConsoleWriteLn(FormatText(u"Gefundene Dateien: %s  |  Fehler: %s",
                            {GroupThousands(RunSettings.FilesListed),
                             GroupThousands(RunSettings.ErrorCount)}));
}
