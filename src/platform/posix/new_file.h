// A new file beside an old one, which takes the old one's place by rename()
// once it is complete: the pieces that the result log's writer
// (file_writer.cpp) and the replacement of a converted file
// (file_replace.cpp) share. Valid on Linux with glibc.
//
// Error contract: the functions that create or name a file give -1 or false
// with errno set as the failing call left it; the rest report success as a
// SysError or a truth value. Nothing here raises.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/errors.h"

namespace platform::posix {

// Holds the signals that end the process from outside (EndingSignals())
// while a named file of the program's own lies in a directory: one that
// arrives meanwhile takes effect once the file is renamed or removed.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// A name for the new file beside `name`, hidden and unlikely to be in use:
// "." and the name (cut where it would make the name too long), "." and
// eight hexadecimal digits from the process and the clock, then `tag`.
std::string TemporaryName(const std::string& name, std::string_view tag);

// Writes all of `bytes`; a call that takes nothing without an error is
// kOther (the file system will take none).
SysError WriteAll(int fd, std::string_view bytes);

// Creates a new file of a temporary name (above) beside `name` in
// `directory`, never one that exists; its name goes to `made`. -1 with errno
// when it cannot.
int CreateNamedFile(int directory, const std::string& name, std::string_view tag, mode_t mode,
                    std::string& made);

// Gives the unnamed file `fd` (O_TMPFILE) a temporary name beside `name`,
// through /proc or, where /proc is missing, by its descriptor (which needs
// privileges); the name goes to `made`. False, with `made` empty, when
// neither works.
bool NameUnnamedFile(int fd, int directory, const std::string& name, std::string_view tag,
                     std::string& made);

// Gives the new file `fd` the owner and group of `old` as far as the process
// may: as root both, else the group, where the process belongs to it. True
// when the new file has both of them afterwards.
bool GiveOwnerAndGroup(int fd, const struct stat& old);

}  // namespace platform::posix
