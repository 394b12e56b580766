// GitHub Actions workflow commands: one "::error" (or "::warning") line per
// finding, which the runner shows as an annotation on the file and line,
// then one "::notice" with the summary.
#include <string>

#include "app/report_output.h"
#include "common/ustring.h"

namespace {

// The escaping GitHub's toolkit applies: in the message "%", CR and LF; in
// a property value also ":" and ",", which would end the value.
std::string Escaped(const std::u16string& text, bool property) {
  std::string out;
  for (const char c : LossyUtf8(text)) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      case ':': out += property ? "%3A" : ":"; break;
      case ',': out += property ? "%2C" : ","; break;
      default: out += c;
    }
  }
  return out;
}

class TGithubReport final : public TReportOutput {
 public:
  using TReportOutput::TReportOutput;

 private:
  void Finding(const TReportPath& path, const TFinding& finding) override {
    std::string line = finding.level == TFindingLevel::kWarning ? "::warning" : "::error";
    line += " file=" + Escaped(path.text, true);
    if (finding.rule != TFindingRule::kUnreadable) {
      line += ",line=" + std::to_string(finding.line) + ",col=" + std::to_string(finding.column);
    }
    line += ",title=zscheck::" + Escaped(finding.message, false) + "\n";
    Write(line);
  }

  void End(bool complete) override {
    std::u16string summary = SummaryText();
    if (!complete) summary += u"  |  abgebrochen";
    Write("::notice title=zscheck::" + Escaped(summary, false) + "\n");
  }
};

}  // namespace

std::unique_ptr<TOutput> MakeGithubReport(std::u16string fileName) {
  return std::make_unique<TGithubReport>(std::move(fileName));
}
