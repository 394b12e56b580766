/*
 * Turns each file result into counts, a log line, a verdict, a conversion and a report, all
 * through the shared RunSettings, whose ResultLines must be set before a listed file arrives.
 */
#include "app/results.h"

#include "app/check_mode.h"
#include "app/conversion.h"
#include "app/output.h"
#include "app/result_lines.h"
#include "app/run_settings.h"

// The conversion decides by the facts too.
bool FactsWanted() {
  // Without outputs, only the conversion can ask for facts.
  return RunSettings.Convert.On || (RunSettings.Outputs && RunSettings.Outputs->NeedsFacts());
}

bool CodePageWanted() {
  return RunSettings.Convert.On || (RunSettings.Outputs && RunSettings.Outputs->NeedsCodePage());
}

bool RelativePathsWanted() {
  return RunSettings.Outputs && RunSettings.Outputs->NeedsRelativePaths();
}

void ReportFile(const TFileResult& result) {
  if (result.passedOver) return;
  // Returning before the count keeps leftovers out of FilesChecked as well.
  if (RunSettings.Convert.On && PassOverLeftover(result.path)) return;
  ++RunSettings.FilesChecked;
  std::optional<TVerdict> verdict;
  if (RunSettings.Check.On) verdict = JudgeFile(RunSettings.Check, result.kind, result.facts);
  std::optional<TConversionRecord> conversion;
  // Runs after the judging because it takes the verdict, which stays empty outside check mode.
  if (RunSettings.Convert.On) conversion = ConvertFile(result, verdict);
  const bool listed = RunSettings.FormatFilter.Contains(result.kind);
  if (listed) {
    ++RunSettings.FilesListed;
    TResultLines& lines = *RunSettings.ResultLines;
    if (lines.Keeps()) {
      lines.push_back(ResultLine(result.kind, result.path));
    } else {
      lines.CountOne();
    }
    // Counts only errors the filter selects.
    if (result.kind == ckError) ++RunSettings.ErrorCount;
  }
  if (RunSettings.Outputs) {
    // Unlisted files are reported too; the conversion pointer is valid only during this call.
    RunSettings.Outputs->Report(
        TFileReport{result, listed, verdict, conversion ? &*conversion : nullptr});
  }
}
