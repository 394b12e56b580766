/*
 * Runs the hooks of a format in a fixed order: Begin once the output is created, Finding for each
 * finding, End before the stream is finished. Close ends a run normally, Abandon after a failure.
 */
#include "app/report_output.h"

#include "app/run_settings.h"
#include "common/ustring.h"

bool TReportOutput::Open() {
  if (!out_.Create()) return false;
  Begin();
  return true;
}

void TReportOutput::Report(const TFileReport& file) {
  const std::vector<TFinding> findings = FindingsOf(file);
  if (findings.empty()) return;
  const TReportPath path = ReportPathOf(file.result);
  bool violation = false;
  for (const TFinding& finding : findings) {
    violation = violation || finding.level == TFindingLevel::kViolation;
    if (finding.level == TFindingLevel::kError) ++errors_;
    Finding(path, finding);
  }
  // Counts files, not findings: three violations in one file add 1 here.
  if (violation) ++violations_;
}

void TReportOutput::Close() {
  // Set before End, so that an Abandon after a failure in here does not write a second ending.
  ended_ = true;
  End(!RunSettings.Aborted);
  out_.Finish();
}

void TReportOutput::Abandon() noexcept {
  if (ended_) return;
  ended_ = true;
  try {
    End(false);
    out_.Finish();
  } catch (...) {
    // The output itself failed; the run's failure is told already.
  }
}

std::u16string TReportOutput::SummaryText() const {
  return FormatText(u"Geprüfte Dateien: %s  |  Verstöße: %s  |  Fehler: %s",
                    {GroupThousands(RunSettings.FilesChecked), GroupThousands(violations_),
                     GroupThousands(errors_)});
}
