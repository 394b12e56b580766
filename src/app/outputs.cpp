#include "app/check_report.h"
#include "app/json_output.h"
#include "app/output.h"
#include "app/run_settings.h"

bool TOutputs::NeedsFacts() const {
  for (const auto& output : outputs_) {
    if (output->NeedsFacts()) return true;
  }
  return false;
}

bool TOutputs::NeedsRelativePaths() const {
  for (const auto& output : outputs_) {
    if (output->NeedsRelativePath()) return true;
  }
  return false;
}

std::vector<std::u16string> TOutputs::FileNames() const {
  std::vector<std::u16string> names;
  for (const auto& output : outputs_) {
    std::u16string name = output->FileName();
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

bool TOutputs::Open() {
  for (const auto& output : outputs_) {
    if (!output->Open()) return false;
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

std::unique_ptr<TOutputs> MakeOutputs() {
  auto outputs = std::make_unique<TOutputs>();
  // The JSON summary comes before the check mode's last line, which tells
  // the exit status a failed JSON file adds to.
  if (RunSettings.JsonOn) outputs->Add(std::make_unique<TJsonLines>(RunSettings.JsonFileName));
  if (RunSettings.Check.On) outputs->Add(std::make_unique<TCheckReport>());
  return outputs;
}
