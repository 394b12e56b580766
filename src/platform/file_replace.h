// Replacing the content of an existing file whole or not at all, and nothing
// else about it: how a converted file is written.
//
// A ReplaceableFile is opened on a regular file that has one name only and
// may be written, reads its whole content and holds the file until it is
// closed (on Windows with deny-write sharing, so that nobody writes it
// meanwhile; POSIX has no such sharing). Replace writes the new content into
// a new file in the same directory, under a name that tells it apart
// (kReplacementMask), flushes it to the disk, gives it what the old file has
// besides its content, compares the old file with what Open read, and puts
// the new file in the old one's place in one step (POSIX rename, Windows
// ReplaceFileW). So the file is always either the old one or the new one.
//
//   POSIX:   the permission bits (set-id and sticky bits too), owner and
//            group, and every extended attribute (POSIX ACLs among them)
//            are given to the new file; what cannot be given refuses the
//            file, and a file is never handed to another owner. The short
//            time between the last comparison and the rename remains.
//   Windows: ReplaceFileW keeps the ACL and the alternate data streams, and
//            the attributes are given to the new file before; the file is
//            held against writers throughout.
//   Both:    the modification time is that of the replacement, since the
//            content changed; the new file is removed again after every
//            failure the program sees. A kill leaves at most one file of
//            that name per file being replaced (POSIX: only between its
//            naming and the rename, where the file system lets the new
//            file be made without a name).
//
// Error contract: Open, CheckDirectory and Replace give a ReplaceResult,
// whose refusal is kNone on success; `error` holds the system's reason
// where the refusal is kSystem. Nothing here raises, except for memory that
// runs out (std::bad_alloc) while the content is read. A file that was
// refused stays as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace platform {

// Why a file is not replaced.
enum class ReplaceRefusal : std::uint8_t {
  kNone,
  kSystem,             // a call of the system failed; `error` says which way
  kSymbolicLink,       // the path is a link: a new file would take the link's place
  kHardLinks,          // the file has further names, which would keep the old content
  kNotRegular,         // a directory, device, FIFO or socket
  kReadOnly,           // the process may not write it (read-only on Windows)
  kDirectoryRefused,   // its directory takes no new file
  kOwnerNotKept,       // the new file could not get the old one's owner, group or mode
  kAttributesNotKept,  // an extended attribute (or ACL) could not be given to the new file
  kChanged,            // the file changed since Open read it
};

struct ReplaceResult {
  ReplaceRefusal refusal = ReplaceRefusal::kNone;
  SysError error = SysError::kNone;
  // kHardLinks: how many names the file has.
  std::uint64_t links = 0;

  bool ok() const { return refusal == ReplaceRefusal::kNone; }
};

// The wildcard mask of the names of new files (a "." and the old file's
// name, "." and eight hexadecimal digits, then ".zscheck-tmp"), by which a
// run finds what a killed one left.
inline constexpr char16_t kReplacementMask[] = u".*.zscheck-tmp";

class ReplaceableFile {
 public:
  ReplaceableFile();
  ~ReplaceableFile();
  ReplaceableFile(const ReplaceableFile&) = delete;
  ReplaceableFile& operator=(const ReplaceableFile&) = delete;

  // Opens the file at `path` and reads all of it, holding it until Close.
  // Refuses a symbolic link, a file with more than one name, anything but a
  // regular file, and a file the process may not write.
  ReplaceResult Open(const std::u16string& path);
  // The content Open read.
  const std::string& Content() const;
  // Whether the file's directory would take a new file and let it replace
  // the old one, as far as the system tells without making one (for a run
  // that only shows what it would do): on POSIX by the directory's
  // permissions; Windows cannot tell so, and answers kNone.
  ReplaceResult CheckDirectory();
  // Puts `content` in the place of the file opened, as the header says, and
  // closes it. The old file must still be what Open read: the same size,
  // modification time and content.
  ReplaceResult Replace(std::string_view content);
  void Close();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// True for a name of the form of kReplacementMask.
bool IsReplacementName(std::u16string_view name);

// The names of the files in `directory` (a full path) that a replacement
// left there when it was killed, sorted; none when the directory cannot be
// read.
std::vector<std::u16string> FindLeftoverReplacements(const std::u16string& directory);

}  // namespace platform
