// The list of files to check (/L), as it comes from a file or from standard
// input: `git ls-files`, `git ls-files -z`, `find -print0`, PowerShell 5.1's
// `>` (UTF-16 LE with a byte-order mark). It is read piece by piece, and
// each entry is handed on as soon as it is whole, so that memory does not
// grow with the list.
//
// Decoding: a byte-order mark decides (UTF-16 LE, UTF-16 BE, UTF-8);
// without one the platform reads each entry's bytes as it reads names
// (POSIX: the bytes themselves, losslessly; Windows: UTF-8 where
// well-formed, else the ANSI code page). Splitting: a list that holds a NUL
// (U+0000) in its first MiB is cut at NUL only, so that a name may hold a
// line feed (no path is that long before its first NUL); otherwise at LF,
// one CR before it dropped, also at the end of the last line. Empty entries
// are dropped; nothing is trimmed, as names may begin or end with blanks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One entry as the list held it.
struct TListEntry {
  std::u16string text;
  // From a UTF-16 list: the code units as they stand, which may be no valid
  // UTF-16 (a lone surrogate).
  bool fromUtf16 = false;
};

class TFileListReader {
 public:
  // Bytes of the list, in order, as they are read.
  void Feed(std::string_view bytes);
  // The list has no more bytes.
  void End();
  // The list broke off: no more bytes, and the last entry, which may be cut
  // short anywhere, is dropped.
  void BreakOff();
  // The next whole entry; false when none is whole yet (more bytes or the
  // end are needed) or the list is done.
  bool Next(TListEntry& entry);
  // True once End was given and every entry taken.
  bool Done() const;

  // Bytes held before the choice between NUL and LF is made.
  static constexpr std::size_t kDecisionWindow = 1 << 20;

 private:
  enum class Encoding { kUnknown, kBytes, kUtf16LittleEndian, kUtf16BigEndian };
  bool Decide();
  std::size_t Unit() const;
  std::size_t Find(std::size_t from, char16_t c) const;
  TListEntry Decode(std::string_view bytes) const;

  std::string pending_;
  std::size_t start_ = 0;  // the first byte of pending_ not yet taken
  bool ended_ = false;
  Encoding encoding_ = Encoding::kUnknown;
  bool decided_ = false;  // whether NUL or LF cuts
  bool byNul_ = false;
};
