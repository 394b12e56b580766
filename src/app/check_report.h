// The report of the check mode (/P): after the summary's empty line the
// files that break the rules and those that cannot be read, each by its
// result line and a short reason where the kind does not tell it (8-bit
// Text: the line of its first byte that is not UTF-8; " (binär)", " (UTF-16
// ohne BOM)", " (Surrogat, Zeile 3)", " (verdächtig: U+FFFD, Zeile 7)"...),
// in scan order; at the very end the line of the violations and the exit
// status.
#pragma once

#include <string>

#include "app/compact_lines.h"
#include "app/output.h"

// The German name of a kind of suspicious character: "U+FFFD",
// "doppelt kodiert".
std::u16string SuspectName(TSuspect suspect);

class TCheckReport final : public TOutput {
 public:
  // The line of an 8-bit Text file needs the facts, but names no code page.
  bool NeedsFacts() const override { return true; }
  bool NeedsCodePage() const override { return false; }
  void Report(const TFileReport& file) override;
  void BeforeSummary() override;
  // "Verstöße: 3  |  Exitcode: 1".
  void Close() override;

 private:
  // Kept front-coded: a million violators take a few bytes each.
  TCompactLines reported_;
};
