// What the reports for CI (/R) say of a file: each fault, with its rule, its
// weight, a German message and the place of the first byte that makes it.
//
// A violation is a file the check mode does not allow (/P, check_mode.h);
// without /P the reports judge as /P alone would (UTF-8 of either kind and
// ASCII or empty Text). Suspicious characters that the mode does not forbid
// are warnings. A file that cannot be read is an error of its own weight.
// Pure logic over a file's result and facts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/output.h"

// How heavily a finding weighs, in the words each format has for it.
enum class TFindingLevel : std::uint8_t {
  kError,      // the file cannot be read (Fehler)
  kViolation,  // the check mode does not allow it
  kWarning,    // suspicious, yet allowed
};

// The rules a finding breaks: a stable id each, for the formats that sort
// or count findings by rule (SARIF, GitLab).
enum class TFindingRule : std::uint8_t {
  kUnreadable,
  kEightBitText,
  kAsciiText,
  kUnicode,
  kRtf,
  kUtf8,
  kUtf8Bom,
  kBinary,
  kWideWithoutMark,
  kBrokenUnicode,
  kBrokenUtf8Bom,
  kSurrogate,
  kSuspect,
};
inline constexpr int kFindingRuleCount = 13;

struct TFindingRuleInfo {
  const char* id;           // "zscheck/text-8bit"
  const char* name;         // a short name, in UpperCamelCase as SARIF likes it
  const char16_t* summary;  // one sentence
  const char16_t* help;     // what it means and what to do
};
const TFindingRuleInfo& RuleInfo(TFindingRule rule);

struct TFinding {
  TFindingLevel level;
  TFindingRule rule;
  std::u16string message;
  // 1-based; where the whole file is at fault (a mark, UTF-16, RTF, a file
  // that cannot be read) line 1 and column 1.
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  // Tells findings of one rule in one file apart (the kind of a suspicious
  // character), for the fingerprint.
  std::string discriminator;
};

// The findings of one checked file, none for a file without fault.
std::vector<TFinding> FindingsOf(const TFileReport& file);

// Where a report names the file: the path relative to the start directory
// with "/" between names (the entry as written for /L and /D), or the full
// path for a file outside the start directory.
struct TReportPath {
  std::u16string text;
  bool absolute = false;
};
TReportPath ReportPathOf(const TFileResult& result);

// A fingerprint of a finding that stays the same from run to run while the
// file and the rule do: 16 hexadecimal digits of a hash of both.
std::string Fingerprint(const TReportPath& path, const TFinding& finding);
