// The GNU error format, which compilers write and editors and CI problem
// matchers read (vim's quickfix, Emacs, VS Code): one line per finding,
// "path:line:column: error: message".
#include <string>

#include "app/report_output.h"
#include "common/ustring.h"

namespace {

// A line break or other control character in a name would end the line and
// forge another; it is shown as "?", as in the result lines.
std::string OneLine(const std::u16string& text) {
  std::string out = LossyUtf8(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

class TGnuReport final : public TReportOutput {
 public:
  using TReportOutput::TReportOutput;

 private:
  void Finding(const TReportPath& path, const TFinding& finding) override {
    std::string line = OneLine(path.text) + ":" + std::to_string(finding.line) + ":" +
                       std::to_string(finding.column) + ": ";
    line += finding.level == TFindingLevel::kWarning ? "warning: " : "error: ";
    Write(line + OneLine(finding.message) + "\n");
  }

  void End(bool) override {}
};

}  // namespace

std::unique_ptr<TOutput> MakeGnuReport(std::u16string fileName) {
  return std::make_unique<TGnuReport>(std::move(fileName));
}
