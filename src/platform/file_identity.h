// File identity: which file a path, an open file or a standard stream
// leads to, whatever the spelling that leads there: links, "..", a hard link
// of another name, and on Windows case and short names. A run tells by it
// whether two of the files it names are one (its list, its log, its JSON
// output), and passes its own outputs over wherever a scan meets them.
//
// POSIX: the device and the inode. Windows: the volume serial number and the
// 128-bit file ID (FILE_ID_INFO, Windows 8 and later), else the 64-bit file
// index; where a volume reports serial number 0 (wine does so for every
// mount but a drive's own), the numbers prove nothing, and the final path of
// the open file (GetFinalPathNameByHandleW) stands for it instead.
//
// Error contract: each call gives an identity, or nothing where nothing is
// there or the system cannot tell. Nothing raises, except for memory that
// runs out (std::bad_alloc).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  // The final path where the numbers prove nothing; for a file that does
  // not exist yet (IdentifyTarget), the name it would get in the directory
  // that the numbers identify. Upper-cased where names ignore case.
  std::u16string name;
  // A regular file (on Windows: a file on disk that is no directory), as
  // opposed to a directory, terminal, pipe or device. A file that does not
  // exist yet counts as one: a write would make it so.
  bool regularFile = false;

  bool operator==(const FileIdentity& o) const {
    return volume == o.volume && high == o.high && low == o.low && name == o.name;
  }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

// The file at `path`, links followed.
std::optional<FileIdentity> IdentifyFile(const std::u16string& path);

// The file that a write to `path` would reach: the one there (links
// followed), or, where there is none yet, the directory it would be made in
// and the name it would get there, so that two spellings of a file that is
// still to be made are one too.
std::optional<FileIdentity> IdentifyTarget(const std::u16string& path);

// The file behind standard input, and behind the standard output that data
// goes to (the process's own, also after the console was sent to standard
// error: process.h, DivertConsoleToStandardError).
std::optional<FileIdentity> IdentifyStandardInput();
std::optional<FileIdentity> IdentifyStandardOutput();

}  // namespace platform
