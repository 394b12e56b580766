// A SARIF 2.1.0 log: one JSON document that code-scanning services (GitHub
// code scanning among them) read. Every rule is described once in the
// tool's driver; each finding is a result that names its rule, its file by
// a URI relative to the start directory (%SRCROOT%), its line and column in
// code points, and a fingerprint that stays from run to run. The results
// are written as they come; the invocation that closes the document says
// whether the run checked every file.
#include <string>

#include "app/json_text.h"
#include "app/report_output.h"
#include "common/ustring.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "zscheck_version.h"

namespace {

// The characters a URI keeps as they are (RFC 3986's unreserved ones, and
// "/" between the names of a path); every other byte of the UTF-8 is
// percent-encoded.
std::string PercentEncoded(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : utf8) {
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~' || b == '/') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// A full path as a "file:" URI: "file:///home/a/b.txt", "file:///C:/a/b.txt";
// a share keeps its server as the authority ("file://server/share/b.txt").
std::string FileUri(const std::u16string& fullPath) {
  std::u16string path = fullPath;
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  if (path.rfind(u"//?/UNC/", 0) == 0) path = u"//" + path.substr(8);
  if (path.rfind(u"//?/", 0) == 0) path = path.substr(4);
  if (path.rfind(u"//", 0) == 0) return "file:" + PercentEncoded(LossyUtf8(path));
  if (path.empty() || path[0] != u'/') path = u"/" + path;
  // The drive's colon stays as it is, as every reader of such URIs expects.
  std::string encoded = PercentEncoded(LossyUtf8(path));
  if (encoded.size() >= 5 && encoded[0] == '/' && encoded.compare(2, 3, "%3A") == 0) {
    encoded.replace(2, 3, ":");
  }
  return "file://" + encoded;
}

const char* Level(TFindingLevel level) {
  return level == TFindingLevel::kWarning ? "warning" : "error";
}

std::string Text(const std::u16string& text) {
  return "{\"text\":" + JsonString(LossyUtf8(text)) + "}";
}

class TSarifReport final : public TReportOutput {
 public:
  using TReportOutput::TReportOutput;

 private:
  void Begin() override {
    std::string head =
        "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\","
        "\"runs\":[{\"tool\":{\"driver\":{\"name\":\"zscheck\",\"version\":\"" ZSCHECK_VERSION
        "\",\"informationUri\":\"" ZSCHECK_HOMEPAGE "\",\"rules\":[";
    for (int i = 0; i < kFindingRuleCount; ++i) {
      const TFindingRuleInfo& rule = RuleInfo(static_cast<TFindingRule>(i));
      if (i > 0) head += ",";
      head += "\n{\"id\":" + JsonString(rule.id) + ",\"name\":" + JsonString(rule.name);
      head += ",\"shortDescription\":" + Text(rule.summary);
      head += ",\"fullDescription\":" + Text(rule.help);
      head += ",\"help\":" + Text(rule.help);
      head += ",\"defaultConfiguration\":{\"level\":\"error\"}}";
    }
    std::u16string start = platform::CurrentDirectory();
    if (start.empty() || !platform::IsNamePartBoundary(start.back())) start += platform::kPathDelimiter;
    head += "]}},\n\"originalUriBaseIds\":{\"%SRCROOT%\":{\"uri\":" +
            JsonString(FileUri(start)) + "}},\n\"columnKind\":\"unicodeCodePoints\",\n\"results\":[";
    Write(head);
  }

  void Finding(const TReportPath& path, const TFinding& finding) override {
    std::string result = first_ ? "\n" : ",\n";
    first_ = false;
    result += "{\"ruleId\":" + JsonString(RuleInfo(finding.rule).id);
    result += ",\"ruleIndex\":" + std::to_string(static_cast<int>(finding.rule));
    result += ",\"level\":\"" + std::string(Level(finding.level)) + "\"";
    result += ",\"message\":" + Text(finding.message);
    result += ",\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":";
    if (path.absolute) {
      result += JsonString(FileUri(path.text)) + "}";
    } else {
      result += JsonString(PercentEncoded(LossyUtf8(path.text))) + ",\"uriBaseId\":\"%SRCROOT%\"}";
    }
    result += ",\"region\":{\"startLine\":" + std::to_string(finding.line) +
              ",\"startColumn\":" + std::to_string(finding.column) + "}}}]";
    result += ",\"partialFingerprints\":{\"zscheckFinding/v1\":" +
              JsonString(Fingerprint(path, finding)) + "}}";
    Write(result);
  }

  void End(bool complete) override {
    Write(std::string(first_ ? "" : "\n") + "],\n\"invocations\":[{\"executionSuccessful\":" +
          (complete ? "true" : "false") + "}]}]}\n");
  }

  bool first_ = true;
};

}  // namespace

std::unique_ptr<TOutput> MakeSarifReport(std::u16string fileName) {
  return std::make_unique<TSarifReport>(std::move(fileName));
}
