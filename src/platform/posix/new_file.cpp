// POSIX implementation of new_file.h.
#include "platform/posix/new_file.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/posix_internal.h"

namespace platform::posix {

// Blocks signals for an object's lifetime, and creates, names, fills and re-owns a temporary file
// through its descriptor. Creating with openat and linking with linkat both draw a fresh name from
// TemporaryName per attempt, up to 100, and retry only when the name is taken. The system's
// refusal of an existing name, not the digits, keeps other files from being overwritten.
EndingSignalsHeld::EndingSignalsHeld() {
  const sigset_t ending = EndingSignals();
  sigprocmask(SIG_BLOCK, &ending, &previous_);
}

// Restores the saved mask instead of unblocking, so signals held before, as by an outer object,
// stay held.
EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

std::string TemporaryName(const std::string& name, std::string_view tag) {
  static unsigned counter = 0;
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  // The counter changes the digits even when two calls read the same clock value.
  const unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^
                            (static_cast<unsigned long>(getpid()) << 12) ^
                            (++counter * 0x9E3779B1u);
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%08lx", mix & 0xFFFFFFFFul);
  // 200 bytes of the name leave room for the rest within the 255 of a name.
  return '.' + name.substr(0, 200) + suffix + std::string(tag);
}

SysError WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // Interrupted before anything was written: repeat with `done` unchanged.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return MapErrno(errno);
    if (n == 0) return SysError::kOther;
    done += static_cast<std::size_t>(n);
  }
  return SysError::kNone;
}

int CreateNamedFile(int directory, const std::string& name, std::string_view tag, mode_t mode,
                    std::string& made) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = TemporaryName(name, tag);
    const int fd = openat(directory, made.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    // After 100 collisions errno is still EEXIST.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool NameUnnamedFile(int fd, int directory, const std::string& name, std::string_view tag,
                     std::string& made) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = TemporaryName(name, tag);
    if (linkat(AT_FDCWD, self.c_str(), directory, made.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    if (errno == ENOENT && linkat(fd, "", directory, made.c_str(), AT_EMPTY_PATH) == 0) {
      return true;
    }
    // errno is from whichever linkat ran last, so a collision in the fallback also retries.
    if (errno != EEXIST) break;
  }
  made.clear();
  return false;
}

bool GiveOwnerAndGroup(int fd, const struct stat& old) {
  struct stat made;
  if (fstat(fd, &made) != 0) return false;
  if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return true;
  if (fchown(fd, old.st_uid, old.st_gid) == 0) return true;
  // Not root: the group alone, where the process belongs to it.
  if (made.st_gid != old.st_gid && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    return false;
  }
  // With old 0:50 and new 1000:100, an unprivileged process may get 1000:50, which is still false.
  return made.st_uid == old.st_uid;
}

}  // namespace platform::posix
