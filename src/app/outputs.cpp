#include "app/check_report.h"
#include "app/conversion_report.h"
#include "app/json_output.h"
#include "app/output.h"
#include "app/report_output.h"
#include "app/run_settings.h"

namespace {

// The formats of the reports for CI (/R), by the name the switch takes.
struct ReportFormat {
  const char16_t* name;
  std::unique_ptr<TOutput> (*make)(std::u16string fileName);
};
constexpr ReportFormat kReportFormats[] = {
    {u"github", MakeGithubReport},
    {u"sarif", MakeSarifReport},
    {u"gnu", MakeGnuReport},
    {u"gitlab", MakeGitlabReport},
};

}  // namespace

std::unique_ptr<TOutput> MakeReport(const std::u16string& format, std::u16string fileName) {
  for (const ReportFormat& known : kReportFormats) {
    if (format == known.name) return known.make(std::move(fileName));
  }
  return nullptr;
}

bool TOutputs::AnyNeeds(bool (TOutput::*needs)() const) const {
  for (const auto& output : outputs_) {
    if ((*output.*needs)()) return true;
  }
  return false;
}

bool TOutputs::Open() {
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    if (outputs_[i]->Open()) continue;
    // What was made before stays a whole document, with its end.
    for (std::size_t j = 0; j < i; ++j) outputs_[j]->Abandon();
    return false;
  }
  return true;
}

void TOutputs::Report(const TFileReport& file) {
  for (const auto& output : outputs_) output->Report(file);
}

void TOutputs::BeforeSummary() {
  for (const auto& output : outputs_) output->BeforeSummary();
}

void TOutputs::Close() {
  for (const auto& output : outputs_) output->Close();
}

void TOutputs::Abandon() noexcept {
  for (const auto& output : outputs_) output->Abandon();
}

std::unique_ptr<TOutputs> MakeOutputs() {
  auto outputs = std::make_unique<TOutputs>();
  // The JSON summary comes before the check mode's last line, which tells
  // the exit status a failed JSON file adds to.
  if (RunSettings.JsonOn) outputs->Add(std::make_unique<TJsonLines>(RunSettings.JsonFileName));
  // The conversion's lines come before the files the check still finds at
  // fault.
  if (RunSettings.Convert.On) outputs->Add(std::make_unique<TConversionReport>());
  if (RunSettings.Check.On) outputs->Add(std::make_unique<TCheckReport>());
  for (const TReportRequest& report : RunSettings.Reports) {
    outputs->Add(MakeReport(report.format, report.fileName));
  }
  return outputs;
}
