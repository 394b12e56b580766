// Files: attributes, existence, reading and writing whole files.
//
// Error contract: routines that report success give a SysError, kNone on
// success, and stay silent otherwise; out-values are valid only on success.
// IsExistingFile answers a truth value and has no other effect. Nothing here
// raises, except for memory that runs out (std::bad_alloc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/file_identity.h"

namespace platform {

inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrReparsePoint = 0x400;
inline constexpr std::uint32_t kAttrNormal = 0x80;
// FILE_ATTRIBUTE_DEVICE. On POSIX: a FIFO, socket or device node, which is
// never read.
inline constexpr std::uint32_t kAttrDevice = 0x40;

// The attributes of a path (GetFileAttributesW). On POSIX from lstat: a
// symbolic link carries kAttrReparsePoint, and kAttrDirectory as well when it
// leads to a directory, as a Windows directory link does.
struct Attributes {
  bool valid = false;
  std::uint32_t bits = 0;
  SysError error = SysError::kNone;  // why they could not be read
};
Attributes ReadAttributes(const std::u16string& path);

// Opens the path for reading, sharing with readers, and closes it at once
// (CreateFileW, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING). On POSIX links
// are followed and only the target's existence and readability are checked;
// a FIFO or a device is never opened by this probe.
SysError ProbeOpenForRead(const std::u16string& path);

// The same probe for a directory (FILE_FLAG_BACKUP_SEMANTICS on Windows).
SysError ProbeOpenDirectory(const std::u16string& path);

// Looks the path itself up as a directory entry (FindFirstFileW), for when
// its attributes cannot be read.
enum class EntryLookup { kNotFound, kDirectory, kFile };
EntryLookup LookUpEntry(const std::u16string& path);

// True when the path names an existing entry that is not a directory, links
// followed; a file that another process holds open exclusively still counts.
// Built on the calls above, the same for every caller.
bool IsExistingFile(const std::u16string& path);

class Directory;

// A file opened for reading, sharing with other readers and refusing writers
// where the system can (Windows). Only files on disk open: a device, the
// console, a pipe, a FIFO or a socket fails with kAccessDenied and is never
// read.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  SysError Open(const std::u16string& path);
  // Opens `name` in `directory`, which its listing has just reported as a
  // plain file (not a link, directory or device), without looking at it
  // first. On POSIX it is opened relative to the directory and only if it is
  // no link (kCantResolveFilename when a link has taken its place since); on
  // Windows under its LiteralPath, so that a name like "NUL.txt" is a file.
  // Its type is checked once it is open, and anything but a regular file on
  // disk is refused unread.
  SysError OpenListed(const Directory& directory, const std::u16string& name);
  // Size in bytes, taken once after opening; false when the system fails.
  bool Size(std::int64_t& size);
  // Reads up to `count` bytes; `got` is 0 at the end of the file.
  bool Read(void* buffer, std::size_t count, std::size_t& got);
  // Reads up to `count` bytes from `offset`, leaving the file's position
  // alone as far as Read is concerned; several threads may read at once.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got);
  void Close();
  bool IsOpen() const { return handle_ != kClosed; }
  // The identity of the open file (file_identity.h); nothing when it is not
  // open or the system cannot tell.
  std::optional<FileIdentity> Identity() const;

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  // POSIX: taken by the same fstat that checks the type.
  std::int64_t size_ = 0;
  std::uint64_t device_ = 0;
  std::uint64_t node_ = 0;
};

// Creates the file anew, replacing an existing one, and writes all bytes
// (CreateFileW with GENERIC_READ | GENERIC_WRITE, no sharing, CREATE_ALWAYS,
// FILE_ATTRIBUTE_NORMAL). kNone only when every byte reached the file. A
// path that opens anything but a file on disk (on Windows "NUL.log", say,
// which is the device) is refused with kAccessDenied; nothing is written.
//
// On POSIX, each way in which Windows could not replace the file either is
// refused before anything is written: an existing entry that is not a
// regular file (a directory, FIFO, device or socket: never opened for
// writing, so nothing can block), an existing regular file without any
// write permission bit, also for root, and one the process may not open for
// writing. A short or failing write, or a failing close (a full disk, a
// file-size limit), is an error as well.
//
// On POSIX the file is replaced whole or not at all: the bytes go into a new
// file in the same directory, which is renamed over the old one once all of
// them are written. Until then the old file stays as it was; after any
// failure or interruption it is still there, whole, and nothing else is
// left beside it (after SIGKILL only where the file system has unnamed
// files, O_TMPFILE). Of two processes writing the same file at once, the
// last rename wins and each leaves a whole file. A path that is a symbolic
// link is written through: its target is replaced, the link stays. The new
// file takes over the old one's permission bits, and its owner and group as
// far as the process may give them (root: both). Only where the directory
// refuses the new file or the rename (no write permission on it, a file
// mounted over the name) is the old file written over in place, emptied
// first and locked against a second writer, who then fails: an interruption
// there leaves the beginning of the new bytes, never a mix.
//
// On Windows the file is replaced whole or not at all as well: what
// CREATE_ALWAYS would refuse is refused first (a directory, a device, a
// read-only, hidden or system file, one another process holds open), then
// the bytes go into the file "<name>.zscheck-neu" beside it, flushed to disk,
// which takes the old one's place by ReplaceFileW (keeping its attributes,
// security and creation time), or by MoveFileExW where there is none. A
// failure leaves the old file and removes the new one; a kill leaves the old
// file whole and at most that one file, which the next run writes over. A
// second run writing the same file at the same time finds it held and fails.
// Where the directory takes no such file, and for a link, the file is
// written over in place as CREATE_ALWAYS does.
SysError WriteNewFile(const std::u16string& path, const std::string& bytes);
// The same for bytes in pieces, written one after the other.
SysError WriteNewFile(const std::u16string& path, const std::vector<std::string_view>& pieces);

// A file written piece by piece while the run goes on (the JSON output),
// refused by the rules of WriteNewFile: what is no regular file on disk, and
// a read-only file. It is emptied when it is created and held against a
// second writer, who fails (Windows: no sharing; POSIX: a lock); an
// interruption leaves the beginning of what was written, never a mix. On
// POSIX a character device or a FIFO is written as the stream it is (not
// emptied, not locked; a FIFO without a reader waits for one); a directory,
// block device or socket stays refused.
//
// On POSIX the old content of a file that held some is emptied beside the
// run: freeing its blocks waits milliseconds on the file system while
// computing little. The first write waits for it, and a failure of it is
// the first write's (or, with nothing written, the close's); nothing new
// is written into old content.
class OutputFile {
 public:
  OutputFile();
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  SysError Create(const std::u16string& path);
  // Whether a write would go ahead without waiting for the old content to
  // be emptied.
  bool Ready() const;
  // kNone only when every byte reached the file.
  SysError Write(std::string_view bytes);
  // A failing close (a full disk reported late) is an error too.
  SysError Close();

 private:
  struct Emptying;
  // Waits for the emptying, if one goes on; what it ended with.
  SysError Emptied();

  std::intptr_t handle_ = -1;
  std::unique_ptr<Emptying> emptying_;
};

// A file read from its start to its end as its bytes come (a list): a file
// on disk, a pipe, a FIFO the shell hands over (/L:<(git ls-files)), which
// waits for a writer as `cat` does, or standard input. What never ends or
// is no list is refused with kAccessDenied: a directory, on POSIX a
// character or block device (/dev/zero, /dev/urandom), and on Windows
// anything but a file on disk, which is opened by its LiteralPath.
class StreamInput {
 public:
  StreamInput() = default;
  ~StreamInput();
  StreamInput(const StreamInput&) = delete;
  StreamInput& operator=(const StreamInput&) = delete;

  SysError Open(const std::u16string& path);
  // Standard input, whatever it is; it stays open afterwards.
  void UseStandardInput();
  // Reads up to `count` bytes; `got` is 0 at the end (on Windows also where
  // the writer of a pipe has gone).
  SysError Read(void* buffer, std::size_t count, std::size_t& got);

 private:
  std::intptr_t handle_ = -1;
  bool owned_ = false;
};

}  // namespace platform
