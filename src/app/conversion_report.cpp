/*
 * Gathers one German line per reported conversion outcome while files come in, and holds them back
 * until the summary. BeforeSummary then adds the leftovers and the counts from RunSettings.Convert
 * and sends the whole block to the console and to the result lines, so Report must have had its
 * files before it runs.
 */
#include "app/conversion_report.h"

#include "LxKonsole/konsole.h"
#include "app/check_mode.h"
#include "app/conversion.h"
#include "app/result_lines.h"
#include "app/run_settings.h"
#include "common/ustring.h"

std::u16string ConversionLine(const std::u16string& path, const TConversionRecord& record) {
  switch (record.action) {
    case TConversionAction::kConverted:
    case TConversionAction::kWouldConvert:
      return PathLine(record.action == TConversionAction::kConverted ? u"Konvertiert"
                                                                     : u"Würde konvertieren",
                      path) +
             FormatText(u" (%s nach %s)", {record.from, record.to});
    case TConversionAction::kRefused: break;
  }
  // Only a refusal gets here, as the other two actions return inside the switch.
  return PathLine(u"Nicht konvertiert", path) + FormatText(u" (%s)", {record.reason});
}

std::u16string LeftoverLine(const std::u16string& path) {
  return PathLine(u"Rest einer abgebrochenen Konvertierung", path);
}

void TConversionReport::Report(const TFileReport& file) {
  if (file.conversion == nullptr) return;
  // A quiet run (/Q) tells only what is wrong.
  if (RunSettings.Quiet && file.conversion->action != TConversionAction::kRefused) return;
  lines_.push_back(ConversionLine(file.result.path, *file.conversion));
}

void TConversionReport::BeforeSummary() {
  const TConversion& conversion = RunSettings.Convert;
  for (const std::u16string& path : conversion.Leftovers) lines_.push_back(LeftoverLine(path));
  // The leftover lines are already in `lines_` here, so a quiet run stays silent only when there
  // was neither a refusal nor a leftover; with either one, the count line is shown too.
  if (RunSettings.Quiet && lines_.empty()) return;
  lines_.push_back(ConversionSummary(conversion));
  // In the log after its summary, set apart as on the console.
  RunSettings.ResultLines->push_back(u"");
  for (const std::u16string& line : lines_) {
    ConsoleWriteLn(line);
    RunSettings.ResultLines->push_back(line);
  }
  ConsoleWriteLn(u"");
}
