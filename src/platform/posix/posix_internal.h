// Helpers shared by the POSIX implementation files of the platform layer.
// Valid on Linux with glibc; nothing here is Windows-aware.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::posix {

// The bytes of a name for the system. False for a name holding U+0000, which
// the system would silently cut short at that point.
bool NativePath(const std::u16string& path, std::string& native);

// errno as one of our error values.
SysError MapErrno(int error);

// The directory part of a native path: "." for a bare name, "/" for the root.
std::string DirectoryOf(const std::string& path);

// Follows the symbolic links at the end of `path`, the way open() would, to
// the entry that a write through it creates or replaces; a relative link is
// read from the directory that holds it. kNone also where that entry does
// not exist (file_identity.cpp).
SysError FollowLinks(std::string& path);

// The descriptor that data for standard output goes to (process.cpp).
int DataOutputDescriptor();

// The signals that end the process by default when they come from outside
// and that a handler can catch: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
// SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
// SIGSTKFLT and the real-time signals. Not the faults of the program's own
// code (SIGSEGV and the like), nor SIGPIPE and SIGXFSZ, which the program
// ignores for the whole run (InitializeProcess) so that they end in an error
// it reports.
sigset_t EndingSignals();

// One entry of a directory listing.
struct ListedEntry {
  std::u16string upper;  // sort and match key
  DirEntry entry;
};

}  // namespace platform::posix

namespace platform {

// An open directory of a walk (directory.cpp).
struct Directory::State {
  std::u16string path;  // ends with "/"
  int fd = -1;
  DirectoryId id;
  bool listed = false;    // read already
  bool readable = false;  // and not refused
  std::vector<posix::ListedEntry> entries;  // released once the walk goes below

  ~State();
};

}  // namespace platform
