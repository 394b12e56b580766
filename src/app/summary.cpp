#include "app/summary.h"

#include "LxKonsole/konsole.h"
#include "app/json_output.h"
#include "app/run_settings.h"
#include "common/exceptions.h"
#include "common/ustring.h"
#include "detect/file_read.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"
#include "winutil/editor.h"

namespace {

constexpr const char16_t* kSummaryFormat = u"Gefundene Dateien: %s  |  Fehler: %s";
constexpr const char16_t* kAbortLine = u"Es wurde durch den Benutzer abgebrochen!";
constexpr const char16_t* kNothingFound = u"Es wurden keine entsprechenden Dateien gefunden!";
constexpr const char16_t* kQuestion = u"Soll die Logdatei \"%s\" geöffnet werden, (J/N)? ";
constexpr const char16_t* kPassedOverFormat = u"Übergangen: %s Verzeichnisse, %s Dateien";
constexpr const char16_t* kNotSaved = u"Die Logdatei \"%s\" konnte nicht gespeichert werden!";

class ELogNotSaved : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ELogNotSaved"; }
};

void WriteResultLog() {
  // The lines are the log's bytes already.
  if (platform::WriteNewFile(RunSettings.LogFileName, RunSettings.ResultLines->Pieces()) !=
      platform::SysError::kNone) {
    throw ELogNotSaved(RunSettings.LogFileName);
  }
}

void AskToOpenResultLog() {
  ConsoleWrite(FormatText(kQuestion, {RunSettings.LogFileName}));
  // Esc answers N, and leaves the N shown.
  const char16_t answer = AskChoice(u"jn", u'j', u'n');
  ConsoleWriteLn(u"");
  if (answer == u'J') OpenInEditor(RunSettings.LogFileName, false);
}

}  // namespace

std::u16string GroupThousands(std::int32_t count) {
  std::u16string s = FromAscii(std::to_string(count));
  const std::size_t dots = (s.size() - 1) / 3;
  for (std::size_t i = 1; i <= dots; ++i) {
    // The i-th dot from the right has 3i digits and the i - 1 dots already
    // put in after it: 4i - 1 code units from the end.
    s.insert(s.size() - 4 * i + 1, 1, u'.');
  }
  return s;
}

std::string EncodeResultLog(const std::vector<std::u16string>& lines, std::uint32_t codePage) {
  TResultLines encoded(codePage);
  for (const std::u16string& line : lines) encoded.push_back(line);
  return encoded.Bytes();
}

void ReportSummary() {
  const std::u16string summary =
      FormatText(kSummaryFormat, {GroupThousands(RunSettings.FilesListed),
                                  GroupThousands(RunSettings.ErrorCount)});
  ConsoleWriteLn(u"");  // ends the progress line
  RunSettings.ResultLines->push_back(u"");
  if (RunSettings.Aborted) RunSettings.ResultLines->push_back(kAbortLine);
  RunSettings.ResultLines->push_back(summary);
  const bool passingOver = !RunSettings.Excludes.empty() || RunSettings.ListOn;
  const std::u16string passedOver =
      passingOver ? FormatText(kPassedOverFormat, {GroupThousands(RunSettings.PassedOverDirectories),
                                                   GroupThousands(RunSettings.PassedOverFiles)})
                  : std::u16string();
  if (passingOver) RunSettings.ResultLines->push_back(passedOver);

  ConsoleWriteLn(u"");
  if (RunSettings.Check.On) WriteCheckReport(RunSettings.Check);
  if (RunSettings.Aborted) ConsoleWriteLn(kAbortLine);
  if (RunSettings.FilesChecked == 0) {
    ConsoleBeep();
    ConsoleWriteLn(kNothingFound);
  } else {
    ConsoleWriteLn(summary);
  }
  if (passingOver) ConsoleWriteLn(passedOver);
  SaveResultLog();
  if (JsonWanted()) CloseJsonOutput();
  if (RunSettings.Check.On) WriteCheckResult(RunSettings.Check, RunSettings.ErrorCount);
}

void SaveResultLog() {
  // In check mode only a log named with /E is written.
  if (RunSettings.FilesListed == 0 || RunSettings.LogFileName.empty()) return;
  try {
    WriteResultLog();
    // A script's run asks nothing.
    if (QuestionAllowed() && platform::IsExistingFile(RunSettings.LogFileName)) {
      AskToOpenResultLog();
    }
  } catch (...) {
    // Saving, asking and opening share one outcome for every failure.
    ConsoleBeep();
    ConsoleWriteLn(FormatText(kNotSaved, {RunSettings.LogFileName}));
    RunSettings.Check.Failures |= kExitFailure;
  }
}
