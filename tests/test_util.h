// Shared helpers of the test programs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/result_lines.h"
#include "detect/charset_kind.h"

#include "platform/lossless_utf8.h"
#include "platform/platform.h"

#include "testing/test_support.h"

// Readable form of UTF-16 text in failure messages.
inline std::string U8(const std::u16string& text) { return EncodeLosslessUtf8(text); }

// Kinds print by their display name.
inline void PrintTo(TCharsetKind kind, std::ostream* os) {
  *os << U8(KindNames[kind]);
}

// The bytes of a string literal, NUL bytes included.
#define BYTES(literal) std::string(literal, sizeof(literal) - 1)

// The lines of a result list, decoded again: the log's bytes split at CR LF
// (the byte-order mark of a UTF-8 log left out).
inline std::vector<std::u16string> LogLines(const TResultLines& lines) {
  std::string bytes = lines.Bytes();
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  std::vector<std::u16string> out;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    out.push_back(platform::DecodeNames(bytes.substr(at, end - at)));
    at = end + 2;
  }
  return out;
}

// A temporary directory that is removed with everything in it.
class TempDir {
 public:
  TempDir() : path_(platform::testing::MakeTempDirectory()) {}
  ~TempDir() { platform::testing::RemoveTree(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, ending with the path delimiter.
  const std::u16string& path() const { return path_; }
  std::u16string operator/(const std::u16string& name) const { return path_ + name; }

  bool Write(const std::u16string& name, const std::string& bytes) const {
    return platform::testing::WriteFileBytes(path_ + name, bytes);
  }
  bool Mkdir(const std::u16string& name) const {
    return platform::testing::MakeDirectory(path_ + name);
  }

 private:
  std::u16string path_;
};
