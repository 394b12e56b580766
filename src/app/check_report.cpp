#include "app/check_report.h"

#include "LxKonsole/konsole.h"
#include "app/check_mode.h"
#include "app/result_lines.h"
#include "app/run_settings.h"
#include "common/ustring.h"

void TCheckReport::Report(const TFileReport& file) {
  const TFileResult& result = file.result;
  if (result.kind != ckError && !file.violation.value_or(false)) return;
  std::u16string line = ResultLine(result.kind, result.path);
  if (result.facts.line) {
    line += FormatText(u" (Zeile %s)", {FromAscii(std::to_string(*result.facts.line))});
  }
  reported_.push_back(line);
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
