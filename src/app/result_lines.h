// The lines of the result log, kept as the bytes they will be written as:
// each line is encoded once, when it is added, into the log's code page and
// ended by CR LF, and appended to blocks of a fixed size. A million listed
// files take little more than their text, no block is ever copied to grow,
// and saving the log hands the blocks to the file as they stand.
//
// A line never holds CR or LF of its own (result lines show control
// characters as "?"), so the bytes split back into lines at CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "detect/charset_kind.h"

class TResultLines {
 public:
  // Lines in this code page; a UTF-8 log begins with the byte-order mark.
  // Without `keep` (a run that writes no log: check mode without /E) the
  // lines are only counted, so that memory does not grow with them.
  explicit TResultLines(std::uint32_t codePage, bool keep = true);

  void push_back(const std::u16string& line);
  // Whether the lines are kept; where they are not, a line may be counted
  // without being made.
  bool Keeps() const { return keep_; }
  void CountOne() { ++count_; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear();

  // The bytes of the log, in pieces, the mark first.
  std::vector<std::string_view> Pieces() const;
  // The same in one string.
  std::string Bytes() const;

 private:
  std::uint32_t codePage_;
  bool keep_;
  std::string mark_;
  std::vector<std::string> blocks_;
  std::size_t count_ = 0;
};

// The result line for a file: display name, ": " and the path in quotes,
// with every control character of the path (below U+0020) shown as "?"; on
// POSIX also DEL, C1, the line and paragraph separators and the
// bidirectional embeddings, overrides and isolates.
std::u16string ResultLine(TCharsetKind kind, const std::u16string& path);

// The same line with another word before the path ("Konvertiert").
std::u16string PathLine(std::u16string_view word, const std::u16string& path);

// A name or path as a line may show it: each character that ResultLine
// shows as "?" replaced so.
std::u16string ShownName(std::u16string text);
