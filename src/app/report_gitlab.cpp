// A GitLab Code Quality report: one JSON array of findings, which GitLab
// shows in the merge request. The array is closed whatever ends the run.
#include <string>

#include "app/json_text.h"
#include "app/report_output.h"
#include "common/ustring.h"

namespace {

const char* Severity(TFindingLevel level) {
  switch (level) {
    case TFindingLevel::kError: return "blocker";
    case TFindingLevel::kViolation: return "major";
    case TFindingLevel::kWarning: return "minor";
  }
  // A level that matches no case still yields a valid string for JsonString.
  return "major";
}

class TGitlabReport final : public TReportOutput {
 public:
  using TReportOutput::TReportOutput;

 private:
  void Begin() override { Write("["); }

  void Finding(const TReportPath& path, const TFinding& finding) override {
    // The separator goes in front of an item, because nobody knows yet whether another finding
    // follows. Two findings give "[", "\n{...}", ",\n{...}" and "\n]\n", so no comma is left
    // before the closing bracket.
    std::string item = first_ ? "\n" : ",\n";
    first_ = false;
    item += "{\"description\":" + JsonString(LossyUtf8(finding.message));
    item += ",\"check_name\":" + JsonString(RuleInfo(finding.rule).id);
    item += ",\"fingerprint\":" + JsonString(Fingerprint(path, finding));
    item += ",\"severity\":" + JsonString(Severity(finding.level));
    item += ",\"location\":{\"path\":" + JsonString(LossyUtf8(path.text));
    // The three braces close "lines", "location" and the item itself.
    item += ",\"lines\":{\"begin\":" + std::to_string(finding.line) + "}}}";
    Write(item);
  }

  // Without a finding the output is "[]\n", still a complete array. A stopped run closes the same
  // way, as the flag is ignored.
  void End(bool) override { Write(first_ ? "]\n" : "\n]\n"); }

  bool first_ = true;
};

}  // namespace

std::unique_ptr<TOutput> MakeGitlabReport(std::u16string fileName) {
  return std::make_unique<TGitlabReport>(std::move(fileName));
}
