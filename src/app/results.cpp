#include "app/results.h"

#include "app/json_output.h"
#include "app/run_settings.h"
#include "app/scan.h"

TKindCounts KindCounts;

bool FactsWanted() { return RunSettings.Check.On || JsonWanted(); }

void ReportFile(const TFileResult& result) {
  if (result.passedOver) return;
  ++RunSettings.FilesChecked;
  ++KindCounts.byKind[result.kind];
  if (result.facts.text == TTextDetail::kAscii) ++KindCounts.asciiText;
  const bool violation =
      RunSettings.Check.On && CheckFile(RunSettings.Check, result.kind, result.facts, result.path);
  if (!RunSettings.FormatFilter.Contains(result.kind)) return;
  ++RunSettings.FilesListed;
  RunSettings.ResultLines->push_back(ResultLine(result.kind, result.path));
  if (result.kind == ckError) ++RunSettings.ErrorCount;
  if (JsonWanted()) WriteJsonFile(result, violation);
}
