#include "app/output_stream.h"

#include "LxKonsole/konsole.h"
#include "app/run_status.h"
#include "common/exceptions.h"
#include "common/ustring.h"
#include "platform/process.h"

void TOutputStream::ReportNotWritten() {
  ConsoleBeep();
  ConsoleWriteLn(FormatText(u"Die Datei \"%s\" konnte nicht geschrieben werden!", {fileName_}));
  RunStatus.RecordFailure();
}

bool TOutputStream::Create() {
  failed_ = false;
  if (fileName_.empty()) {
    if (!platform::StandardOutputClosed()) return true;
    // The output would go nowhere, and a script would read nothing.
    ConsoleBeep();
    ConsoleWriteLn(u"Die Standardausgabe ist geschlossen!");
    RunStatus.RecordFailure();
    return false;
  }
  if (file_.Create(fileName_) == platform::SysError::kNone) return true;
  ReportNotWritten();
  return false;
}

void TOutputStream::Write(std::string_view bytes) {
  pending_.append(bytes);
  // While the file's old content is still being emptied, the records are
  // gathered on rather than waited for, up to a bound.
  if (pending_.size() >= kFlushSize && (file_.Ready() || pending_.size() >= kMostGathered)) {
    Flush();
  }
}

void TOutputStream::Flush() {
  if (pending_.empty()) return;
  platform::SysError error = platform::SysError::kNone;
  if (fileName_.empty()) {
    error = platform::WriteStandardOutput(pending_);
  } else if (!failed_) {
    error = file_.Write(pending_);
  }
  // Emptied, its room kept for the records to come.
  pending_.clear();
  if (error == platform::SysError::kNone) return;
  if (fileName_.empty()) throw EInOutError(u"Die Ausgabe kann nicht geschrieben werden.");
  failed_ = true;
}

bool TOutputStream::Finish() {
  Flush();
  if (fileName_.empty()) return true;
  if (file_.Close() != platform::SysError::kNone) failed_ = true;
  if (failed_) ReportNotWritten();
  return !failed_;
}
