// The reports for CI (/R): what every format shares. A report takes each
// checked file's findings (findings.h) and writes them in its format, to a
// file made before the scan or to standard output, as UTF-8; a name that is
// no valid Unicode is written with U+FFFD in place of what it cannot hold
// (the JSON Lines keep the exact bytes). Each format is a class of its own
// in a file of its own (report_github.cpp, ...) and one row of
// kReportFormats (outputs.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/findings.h"
#include "app/output.h"
#include "app/output_stream.h"

class TReportOutput : public TOutput {
 public:
  explicit TReportOutput(std::u16string fileName) : out_(std::move(fileName)) {}

  bool NeedsFacts() const override { return true; }
  bool NeedsRelativePath() const override { return true; }
  bool Open() override;
  void Report(const TFileReport& file) override;
  void Close() override;
  void Abandon() noexcept override;

 protected:
  // The start of the document, before the first finding.
  virtual void Begin() {}
  virtual void Finding(const TReportPath& path, const TFinding& finding) = 0;
  // The end of the document: `complete` is false for a run that Esc or a
  // failure stopped before it checked every file.
  virtual void End(bool complete) = 0;
  void Write(std::string_view bytes) { out_.Write(bytes); }
  // "Geprüfte Dateien: 12  |  Verstöße: 1  |  Fehler: 0": the files with a
  // violation and those that cannot be read.
  std::u16string SummaryText() const;

 private:
  TOutputStream out_;
  bool ended_ = false;
  std::int32_t violations_ = 0;
  std::int32_t errors_ = 0;
};

// The report of the format named (lower case); null for a name no format
// has.
std::unique_ptr<TOutput> MakeReport(const std::u16string& format, std::u16string fileName);

// The formats, each made by the function of its file.
std::unique_ptr<TOutput> MakeGithubReport(std::u16string fileName);
std::unique_ptr<TOutput> MakeSarifReport(std::u16string fileName);
std::unique_ptr<TOutput> MakeGnuReport(std::u16string fileName);
std::unique_ptr<TOutput> MakeGitlabReport(std::u16string fileName);
