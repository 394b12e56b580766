// JSON Lines output (/J): one "file" record per listed file, in the order of
// the result log, then one "summary" record, which also a run that fails or
// is refused writes where its JSON output exists; UTF-8 without a
// byte-order mark, each record ended by LF. Documented in the README as a promise: new
// fields may come, none goes or changes its name.
//
// A path is {"text": "..."} where it is valid Unicode, else {"bytes":
// "<base64>"} of the exact name bytes (POSIX: the bytes on disk; Windows:
// WTF-8 of its lone surrogates), so that no name is ever changed on the way.
// Control characters are escaped by JSON's rules, never replaced.
//
// Error contract: Open answers false, with the message written, when the
// file cannot be created. Standard output that cannot be written raises
// EInOutError, as the console does; a file that cannot be written is
// reported at the end (Close).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/output.h"
#include "app/output_stream.h"

class TJsonLines final : public TOutput {
 public:
  // To this file, or to standard output when the name is empty.
  explicit TJsonLines(std::u16string fileName) : out_(std::move(fileName)) {}

  bool NeedsFacts() const override { return true; }
  bool NeedsRelativePath() const override { return true; }
  bool Open() override;
  void Report(const TFileReport& file) override;
  // The summary record, then the end of the output.
  void Close() override;
  // The summary record of a run that a failure ended.
  void Abandon() noexcept override;

 private:
  TOutputStream out_;
  // The record being made, kept for its room.
  std::string record_;
  // Files per kind, over every file checked, and the pure-ASCII Text among
  // them.
  std::array<std::int32_t, kCharsetKindCount> byKind_{};
  std::int32_t asciiText_ = 0;
  bool closed_ = false;
};

// Standard output carries the JSON (/J, /J:-, or a file that is standard
// output): known before the command line is read whole, so that also a run
// refused on its command line ends it with a summary record.
void SendJsonToStandardOutput();

// At the very end of every run: the summary record that JSON on standard
// output still lacks (the run was refused before its outputs were made). A
// file is made only by a run that gets that far, and closed with its
// summary by the output itself.
void FinishJsonOutput();

// The JSON forms, exposed for the tests.
std::string JsonPath(const std::u16string& path);
// UTF-16 units that are no name (a list entry that is no valid UTF-16):
// {"bytes": ...} of their WTF-8 form.
std::string JsonUnits(const std::u16string& units);
// With the conversion (/K) on, each record tells what it did with the file:
// "action" (null where nothing), "from", "to" and "reason".
std::string JsonFileRecord(const TFileResult& result, std::optional<bool> violation,
                           bool conversionOn = false,
                           const TConversionRecord* conversion = nullptr);
// The same, appended to `record`.
void AppendJsonFileRecord(std::string& record, const TFileResult& result,
                          std::optional<bool> violation, bool conversionOn,
                          const TConversionRecord* conversion);
