// How a run ended, for its exit status: the failures recorded from every
// place that can fail, and the bits a script reads.
//
// A failure is anything that keeps the run from doing all it was asked: a
// command line refused, an output that cannot be made or written, a log
// that cannot be saved, a failure that ends the run. Without /P every run
// still ends with exit status 0; the check mode turns the record into the
// bits below.
#pragma once

#include <cstdint>

// The exit status bits, added up.
inline constexpr std::uint32_t kExitViolations = 1;  // a file of a kind not allowed
inline constexpr std::uint32_t kExitErrors = 2;      // a file that cannot be read
inline constexpr std::uint32_t kExitFailure = 4;     // the command line, an output, a failure
inline constexpr std::uint32_t kExitRefused = 8;     // a file the conversion (/K) refused

class TRunStatus {
 public:
  void RecordFailure() { failed_ = true; }
  bool Failed() const { return failed_; }

 private:
  bool failed_ = false;
};

extern TRunStatus RunStatus;

// The exit status of the run as it stands: 0 without /P; with it the bits of
// the violations, the unreadable files and the failures so far.
std::uint32_t ExitStatus();
