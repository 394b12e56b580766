// Where an added output writes: a file of its own, made before the scan, or
// standard output.
//
// What is written is gathered into pieces of 64 KiB, each handed to the
// system in one write: a record per file, written alone, would cost a
// system call each. Finish writes the rest.
//
// Error contract: Create answers false, with the beep and the message
// written and the failure recorded (run_status.h), when the file cannot be
// made. Standard output that cannot be written raises EInOutError, as the
// console does. A file that cannot be written is told once, by Finish:
// after its first failure nothing more is written to it.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"

class TOutputStream {
 public:
  // To this file, or to standard output when the name is empty.
  explicit TOutputStream(std::u16string fileName) : fileName_(std::move(fileName)) {}

  const std::u16string& FileName() const { return fileName_; }
  bool Create();
  void Write(std::string_view bytes);
  // Hands what is gathered to the system.
  void Flush();
  // Closes the file; false, after the message, when it was not written
  // whole.
  bool Finish();

 private:
  void ReportNotWritten();

  static constexpr std::size_t kFlushSize = 64 * 1024;
  static constexpr std::size_t kMostGathered = 16 * 1024 * 1024;

  std::u16string fileName_;
  platform::OutputFile file_;
  std::string pending_;
  bool failed_ = false;
};
