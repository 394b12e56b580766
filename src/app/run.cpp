#include "app/run.h"

#include <cstdlib>
#include <exception>
#include <new>

#include "LxKonsole/konsole.h"
#include "app/check_mode.h"
#include "app/json_output.h"
#include "app/options.h"
#include "app/output.h"
#include "app/progress.h"
#include "app/run_settings.h"
#include "app/run_status.h"
#include "app/scan.h"
#include "app/summary.h"
#include "common/exceptions.h"
#include "platform/lossless_utf8.h"
#include "common/ustring.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "zscheck_version.h"

TRunSettings RunSettings;
TRunStatus RunStatus;
std::uint32_t SavedErrorMode = 0;

namespace {

constexpr const char16_t* kYears = u"2013-2025";
constexpr const char16_t* kVersion = u"V" ZSCHECK_VERSION;

int ExitCode = 0;

void ReportFailure(const char* className, const std::u16string& message) {
  ConsoleBeep();
  ConsoleWriteLn(u"");
  ConsoleWriteLn(FromAscii(className) + u": " + message);
}

}  // namespace

void RestoreErrorMode() { platform::SetCriticalErrorMode(SavedErrorMode); }

void InitRun() {
  ExitCode = 0;
  RunSettings.Aborted = false;
  RunSettings.LogFileName.clear();
  RunSettings.FormatFilter = TCharsetKinds{};
  RunSettings.InputMasks.clear();
  RunSettings.FilesChecked = 0;
  RunSettings.FilesListed = 0;
  RunSettings.ErrorCount = 0;
  RunSettings.Recurse = false;
  RunSettings.Check = TCheckMode{};
  RunSettings.Excludes.clear();
  RunSettings.PassedOverDirectories = 0;
  RunSettings.PassedOverFiles = 0;
  RunSettings.ListOn = false;
  RunSettings.ListFileName.clear();
  RunSettings.JsonOn = false;
  RunSettings.JsonFileName.clear();
  RunSettings.ListFailure.clear();
  RunSettings.Readers = 0;
  RunSettings.Outputs.reset();
  RunSettings.Reports.clear();
  RunSettings.FilesOn = false;
  RunSettings.FileArguments.clear();
  RunSettings.Convert = TConversion{};
  // Quiet stays: it was set before the console started, so that even the
  // banner is left out.
  RunStatus = TRunStatus{};

  if (RunSettings.Quiet) return;
  ConsoleWriteLn(u"");
  WriteBanner(kYears, kVersion);
  ConsoleWriteLn(u"");
}

namespace {

std::u16string ListNotRead() {
  return FormatText(u"Die Liste \"%s\" konnte nicht gelesen werden!",
                    {RunSettings.ListFileName.empty() ? std::u16string(u"Standardeingabe")
                                                      : RunSettings.ListFileName});
}

// The list (/L), opened before the scan; false after the beep and the
// message that it cannot be read.
bool OpenList(platform::StreamInput& list) {
  if (RunSettings.ListFileName.empty()) {
    list.UseStandardInput();
    return true;
  }
  if (list.Open(RunSettings.ListFileName) == platform::SysError::kNone) return true;
  ConsoleBeep();
  ConsoleWriteLn(ListNotRead());
  RunStatus.RecordFailure();
  return false;
}

}  // namespace

void RunCheck() {
  platform::StreamInput list;
  if (RunSettings.ListOn && !OpenList(list)) return;
  // The outputs and the list go with the run, also when a failure unwinds
  // through here.
  struct RunGuard {
    ~RunGuard() {
      // A failure that unwinds through here still leaves each output's
      // document whole.
      if (std::uncaught_exceptions() > 0 && RunSettings.Outputs) {
        RunStatus.RecordFailure();
        RunSettings.Outputs->Abandon();
      }
      if (std::uncaught_exceptions() > 0) {
        try {
          ProgressEnd();
        } catch (...) {
          // The console failed; the handler will find that too.
        }
      }
      RunSettings.ResultLines.reset();
      RunSettings.Outputs.reset();
    }
  } guard;
  RunSettings.Outputs = MakeOutputs();
  if (!RunSettings.Outputs->Open()) return;
  if (!RunSettings.Quiet) {
    ShowSettings();
    ConsoleWrite(u"Prüfe Dateien...");
  }
  ProgressStart();
  // A run that writes no log keeps no lines for it.
  RunSettings.ResultLines = std::make_unique<TResultLines>(platform::AnsiCodePage(),
                                                           !RunSettings.LogFileName.empty());

  if (RunSettings.ListOn) {
    // A list that fails part-way leaves what was checked, and says so.
    if (!ScanList(list)) {
      RunSettings.ListFailure = ListNotRead();
      RunStatus.RecordFailure();
    }
  } else if (RunSettings.FilesOn) {
    ScanEntries(RunSettings.FileArguments);
  } else {
    const std::shared_ptr<platform::Directory> start = platform::Directory::OpenCurrent();
    if (RunSettings.Recurse) {
      ScanTree(start);
    } else {
      ScanDirectory(start);
    }
    // A check that checked nothing must not pass: a mistyped mask, the
    // wrong directory. A list or the files of a commit may hold none that
    // match.
    if (RunSettings.Check.On && RunSettings.FilesChecked == 0) RunStatus.RecordFailure();
  }
  ProgressEnd();
  ReportSummary();
}

int ProgramMain(int argc, char** argv) {
  try {
    try {
      // Start-up too: memory may run out while the arguments are taken.
      platform::InitializeProcess(argc, argv);
      PrepareStandardStreams();
      ConsoleStartup();
      SavedErrorMode = platform::SetCriticalErrorMode(platform::kFailCriticalErrors);
      std::atexit(RestoreErrorMode);
      InitRun();
      if (ParseOptions()) RunCheck();
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory(u"Zu wenig Arbeitsspeicher");
    }
  } catch (const Exception& e) {
    RunStatus.RecordFailure();
    try {
      ReportFailure(e.ClassName(), e.Message());
    } catch (...) {
      // The console itself failed; there is nobody left to tell.
    }
  } catch (const std::exception& e) {
    RunStatus.RecordFailure();
    try {
      ReportFailure("Exception", DecodeLosslessUtf8(e.what()));
    } catch (...) {
    }
  }
  try {
    FinishJsonOutput();
  } catch (...) {
    // Standard output failed; the exit status tells.
    RunStatus.RecordFailure();
  }
  // 0 in every case, unless the check mode (/P) tells a script the outcome.
  ExitCode = static_cast<int>(ExitStatus());
  return ExitCode;
}
