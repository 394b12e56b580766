// The outputs a run adds to the result log: the check mode's report, JSON
// Lines, and whatever a switch adds next. The scan hands every file it
// checks to the one reporter (results.h), which hands it on to each output;
// the summary calls each output at its two places. The scan knows no output
// by name: it asks them together which facts they need, so that it reads no
// more than they need; the files they write are the run's named files
// (run_files.h), which the scan passes over by identity.
//
// Adding an output is one class behind this interface, in a file of its
// own, and one line in MakeOutputs (outputs.cpp); one that writes a file
// names it in NamedFiles (run_files.cpp) too.
//
// Error contract: an output reports its own failures (a message, and the
// failure in RunStatus) and raises only where the console would (standard
// output that cannot be written).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/check_mode.h"
#include "app/results.h"

struct TConversionRecord;

// One file as the outputs see it.
struct TFileReport {
  const TFileResult& result;
  // The kind is one the run lists (/F), so that the file has a line in the
  // result log.
  bool listed;
  // The check mode's verdict (/P); none without it. A file converted (/K
  // /W) has no fault any more.
  std::optional<TVerdict> verdict;
  // What the conversion (/K) did with it; null where it did nothing.
  const TConversionRecord* conversion = nullptr;
};

class TOutput {
 public:
  virtual ~TOutput() = default;

  // What it needs of every file beyond its kind and full path.
  virtual bool NeedsFacts() const { return false; }
  // With the facts, the code page of 8-bit text, which costs more than the
  // others together on a tree of small 8-bit files.
  virtual bool NeedsCodePage() const { return NeedsFacts(); }
  virtual bool NeedsRelativePath() const { return false; }

  // Before the settings are shown: makes its file. False after its message
  // and the failure recorded: the run then ends before the scan.
  virtual bool Open() { return true; }
  // Every file checked, in scan order.
  virtual void Report(const TFileReport& file) = 0;
  // After the summary's empty line, before the summary itself.
  virtual void BeforeSummary() {}
  // The end of the run, once the result log is saved.
  virtual void Close() {}
  // The end of a run that a failure ended before its summary: what is
  // written so far is closed as a whole document where the format needs
  // one. Must not raise.
  virtual void Abandon() noexcept {}
};

// The outputs of one run, in the order they are called.
class TOutputs {
 public:
  void Add(std::unique_ptr<TOutput> output) { outputs_.push_back(std::move(output)); }

  // Whether any of them needs it.
  bool NeedsFacts() const { return AnyNeeds(&TOutput::NeedsFacts); }
  bool NeedsCodePage() const { return AnyNeeds(&TOutput::NeedsCodePage); }
  bool NeedsRelativePaths() const { return AnyNeeds(&TOutput::NeedsRelativePath); }

  // Opens each in turn; false at the first that fails.
  bool Open();
  void Report(const TFileReport& file);
  void BeforeSummary();
  void Close();
  void Abandon() noexcept;

 private:
  bool AnyNeeds(bool (TOutput::*needs)() const) const;

  std::vector<std::unique_ptr<TOutput>> outputs_;
};

// The outputs the switches of the run ask for.
std::unique_ptr<TOutputs> MakeOutputs();
