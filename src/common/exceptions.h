// The exceptions of zscheck: one family, so that the entry's handler can catch
// every failure of a run in one place and print it as the class name, ": " and
// the message.
//
// Exceptions are caught in four places only: the file classification (an
// unreadable file is a result, not a failure), a reader thread (which hands
// the exception back to the scan's thread, where it is raised again when
// that file's turn comes), the saving of the result log, and the program
// entry. Everything else lets them pass.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message);
  // The name printed by the entry's handler.
  virtual const char* ClassName() const { return "Exception"; }
  const std::u16string& Message() const { return message_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::u16string message_;
  std::string what_;  // UTF-8 copy for std::exception users
};

// The system failed an input or output operation that a run relies on
// (writing to the console, for instance).
class EInOutError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EInOutError"; }
};

// The system failed a call in a way the caller cannot turn into a result.
class EOSError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EOSError"; }
};

// Memory ran out (std::bad_alloc, re-raised in the family).
class EOutOfMemory : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EOutOfMemory"; }
};
