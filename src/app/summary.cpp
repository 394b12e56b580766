#include "app/summary.h"

#include "LxKonsole/konsole.h"
#include "app/check_mode.h"
#include "app/output.h"
#include "app/run_settings.h"
#include "app/run_status.h"
#include "common/exceptions.h"
#include "common/ustring.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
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
  platform::PrepareLogFolder(RunSettings.LogFileName);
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

std::string EncodeResultLog(const std::vector<std::u16string>& lines, std::uint32_t codePage) {
  TResultLines encoded(codePage);
  for (const std::u16string& line : lines) encoded.push_back(line);
  return encoded.Bytes();
}

void ReportSummary() {
  const std::u16string summary =
      FormatText(kSummaryFormat, {GroupThousands(RunSettings.FilesListed),
                                  GroupThousands(RunSettings.ErrorCount)});
  // A quiet run (/Q) wrote no progress line, and tells the summary only
  // when something is wrong.
  const bool quiet = RunSettings.Quiet;
  if (!quiet) ConsoleWriteLn(u"");  // ends the progress line
  RunSettings.ResultLines->push_back(u"");
  if (RunSettings.Aborted) RunSettings.ResultLines->push_back(kAbortLine);
  const std::u16string& listFailure = RunSettings.ListFailure;
  if (!listFailure.empty()) RunSettings.ResultLines->push_back(listFailure);
  RunSettings.ResultLines->push_back(summary);
  const bool passingOver = !RunSettings.Excludes.empty() || FilesFromEntries();
  const std::u16string passedOver =
      passingOver ? FormatText(kPassedOverFormat, {GroupThousands(RunSettings.PassedOverDirectories),
                                                   GroupThousands(RunSettings.PassedOverFiles)})
                  : std::u16string();
  if (passingOver) RunSettings.ResultLines->push_back(passedOver);

  if (!quiet) ConsoleWriteLn(u"");
  if (RunSettings.Outputs) RunSettings.Outputs->BeforeSummary();
  if (!quiet || ExitStatus() != 0) {
    if (RunSettings.Aborted) ConsoleWriteLn(kAbortLine);
    if (!listFailure.empty()) {
      ConsoleBeep();
      ConsoleWriteLn(listFailure);
    }
    if (RunSettings.FilesChecked == 0) {
      ConsoleBeep();
      ConsoleWriteLn(kNothingFound);
    } else {
      ConsoleWriteLn(summary);
    }
    if (passingOver) ConsoleWriteLn(passedOver);
  }
  SaveResultLog();
  if (RunSettings.Outputs) RunSettings.Outputs->Close();
}

void SaveResultLog() {
  // In check mode only a log named with /E is written, and on every run,
  // also with nothing in it: an old one would show a past run's results.
  if (RunSettings.LogFileName.empty()) return;
  if (RunSettings.FilesListed == 0 && !RunSettings.Check.On) return;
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
    RunStatus.RecordFailure();
  }
}
