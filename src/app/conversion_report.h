// What the conversion (/K) tells: a line for each file converted, to be
// converted (without /W) or refused, each with its encodings or its reason,
// then the line that counts them, on the console and in the result log
// after its summary; and the files a killed conversion left.
//
//   Konvertiert: "C:\Daten\a.txt" (windows-1252 nach UTF-8)
//   Würde konvertieren: "C:\Daten\a.txt" (windows-1252 nach UTF-8)
//   Nicht konvertiert: "C:\Daten\b.txt" (binär)
//   Konvertiert: 3  |  Unverändert: 1  |  Abgelehnt: 2
//
// Every character of these texts, paths aside, is one that the Windows code
// pages 1252 and 850 hold, so that a console shows them as they are.
#pragma once

#include <string>
#include <vector>

#include "app/output.h"

class TConversionReport final : public TOutput {
 public:
  void Report(const TFileReport& file) override;
  void BeforeSummary() override;

 private:
  std::vector<std::u16string> lines_;
};

// The line of one file's outcome.
std::u16string ConversionLine(const std::u16string& path, const TConversionRecord& record);

// The line of a file a killed conversion left.
std::u16string LeftoverLine(const std::u16string& path);
