// POSIX implementation of WriteNewFile: a file replaced whole or not at all.
//
// Assumes Linux with glibc. The new text goes into a file of its own in the
// old file's directory, which takes the old file's place by rename() only
// once every byte of it is there, so that a kill, a full disk or a second
// run writing the same file at the same time never leaves a mix of two
// texts. The file of its own has no name while it is written (O_TMPFILE), so
// that even SIGKILL leaves nothing behind; it gets one just before the
// rename. Where the file system cannot make such a file, a named one is used
// instead, with the signals that end the process held until it is renamed
// or removed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/posix/new_file.h"
#include "platform/posix/posix_internal.h"

namespace platform {

using posix::DirectoryOf;
using posix::FollowLinks;
using posix::MapErrno;
using posix::NativePath;
using posix::WriteAll;

namespace {

// Gives the new file what the old one had: its permission bits (not the
// set-id and sticky bits), and its owner and group where the process may
// give them (as root; else the group, where the process belongs to it).
// Whatever cannot be given is left as it was made.
void TakeOverOwnership(int fd, const struct stat& old) {
  fchmod(fd, old.st_mode & 0777);
  static_cast<void>(posix::GiveOwnerAndGroup(fd, old));
}

// Where the file is replaced: the directory, the file's name in it and, when
// there is one, the old file, open for writing (and not written to) as proof
// that it may be written, and how it looked.
struct Place {
  int directory = -1;
  std::string name;
  int old = -1;
  struct stat oldStat = {};
};

enum class Outcome { kDone, kFailed, kInPlace };

// kInPlace for the errors by which a directory refuses a new file or a
// rename over the old one although the old file may be written: no write
// permission on the directory, a sticky one where the old file is somebody
// else's, a read-only file system under an old file mounted from another
// one, or an old file that is a mount point itself (a bind mount).
Outcome Refused(const Place& place, int cause) {
  const bool byTheDirectory = cause == EACCES || cause == EPERM || cause == EROFS || cause == EBUSY;
  return place.old >= 0 && byTheDirectory ? Outcome::kInPlace : Outcome::kFailed;
}

// Writes `bytes` into a new file beside the old one and renames it over the
// old one once all is written; on failure, the new file is removed again.
using Pieces = std::vector<std::string_view>;

SysError WritePieces(int fd, const Pieces& pieces) {
  for (std::string_view piece : pieces) {
    const SysError error = WriteAll(fd, piece);
    if (error != SysError::kNone) return error;
  }
  return SysError::kNone;
}

Outcome ReplaceByRename(const Place& place, const Pieces& bytes, bool unnamedAllowed,
                        SysError& error) {
  const mode_t mode = place.old >= 0 ? 0600 : 0666;
  int fd = -1;
  if (unnamedAllowed) fd = openat(place.directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  const bool unnamed = fd >= 0;
  std::string name;
  // From before a named file exists until it is gone again; for an unnamed
  // one only from its naming on.
  std::optional<posix::EndingSignalsHeld> held;
  if (!unnamed) {
    // Any error of O_TMPFILE (EOPNOTSUPP: a file system without unnamed
    // files) a named file gives again where it is not about unnamed files.
    held.emplace();
    fd = posix::CreateNamedFile(place.directory, place.name, "", mode, name);
    if (fd < 0) {
      const int cause = errno;
      error = MapErrno(cause);
      return Refused(place, cause);
    }
  }
  if (place.old >= 0) TakeOverOwnership(fd, place.oldStat);
  error = WritePieces(fd, bytes);
  if (error == SysError::kNone && unnamed) {
    held.emplace();
    if (!posix::NameUnnamedFile(fd, place.directory, place.name, "", name)) {
      close(fd);
      held.reset();
      return ReplaceByRename(place, bytes, false, error);
    }
  }
  // File systems that report a full disk late (network ones) report it at
  // the latest here. No flush to the device: that would cost more than the
  // whole run, and Windows does not flush either.
  if (close(fd) != 0 && error == SysError::kNone) error = MapErrno(errno);
  if (error != SysError::kNone) {
    if (!name.empty()) unlinkat(place.directory, name.c_str(), 0);
    return Outcome::kFailed;
  }
  if (renameat(place.directory, name.c_str(), place.directory, place.name.c_str()) != 0) {
    const int cause = errno;
    unlinkat(place.directory, name.c_str(), 0);
    error = MapErrno(cause);
    return Refused(place, cause);
  }
  return Outcome::kDone;
}

// Where the old file may be written but not replaced: written over in place,
// locked against a second run doing the same at the same time (which fails
// instead, as it would on Windows against a file open without sharing), and
// emptied first. An interruption leaves the part of the new text written so
// far, never the tail of the old text after it.
SysError WriteInPlace(int fd, const Pieces& bytes) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return SysError::kSharingViolation;
  return ftruncate(fd, 0) == 0 ? WritePieces(fd, bytes) : MapErrno(errno);
}

// Finds the place of the file to write; the entry there must be a regular
// file that may be written, or none.
SysError FindPlace(std::string native, Place& place) {
  // The system's own look through the links first, so that what open()
  // would refuse on the way is refused (a link the system does not follow
  // for this process, a chain that never ends, a directory that cannot be
  // searched), and so is what it finds there if that is no regular file
  // (also behind a link of /proc, which names no path to follow).
  struct stat st;
  const bool seen = stat(native.c_str(), &st) == 0;
  if (!seen && errno != ENOENT) return MapErrno(errno);
  if (seen && !S_ISREG(st.st_mode)) return SysError::kAccessDenied;
  const SysError error = FollowLinks(native);
  if (error != SysError::kNone) return error;
  const std::size_t slash = native.rfind('/');
  place.name = slash == std::string::npos ? native : native.substr(slash + 1);
  if (place.name.empty() || place.name == "." || place.name == "..") {
    return SysError::kAccessDenied;  // a directory
  }
  place.directory = open(DirectoryOf(native).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (place.directory < 0) return MapErrno(errno);
  if (fstatat(place.directory, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return MapErrno(errno);
    // Where the system saw a file, the links followed here must lead to one.
    return seen ? SysError::kAccessDenied : SysError::kNone;
  }
  // Each way in which Windows could not replace the file is refused before
  // anything is written: a directory, FIFO, device or socket is never opened
  // for writing, so nothing can block or happen to a device.
  if (!S_ISREG(st.st_mode)) return SysError::kAccessDenied;
  // A read-only file cannot be replaced on Windows; root must not either.
  if ((st.st_mode & 0222) == 0) return SysError::kAccessDenied;
  // Whatever else the system refuses to write to (no permission, a read-only
  // file system, a running program, an immutable file) is refused as well.
  // O_NONBLOCK: should a FIFO have been put there since the look, opening it
  // fails at once instead of waiting for a reader.
  place.old = openat(place.directory, place.name.c_str(),
                     O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (place.old < 0) return MapErrno(errno);
  if (fstat(place.old, &place.oldStat) != 0 || !S_ISREG(place.oldStat.st_mode)) {
    return SysError::kAccessDenied;
  }
  return SysError::kNone;
}

}  // namespace

SysError WriteNewFile(const std::u16string& path, const std::string& bytes) {
  return WriteNewFile(path, Pieces{bytes});
}

SysError WriteNewFile(const std::u16string& path, const std::vector<std::string_view>& bytes) {
  std::string native;
  if (!NativePath(path, native)) return SysError::kInvalidName;
  Place place;
  SysError error = FindPlace(std::move(native), place);
  if (error == SysError::kNone &&
      ReplaceByRename(place, bytes, true, error) == Outcome::kInPlace) {
    error = WriteInPlace(place.old, bytes);
    // As for the new file: a late report of a full disk comes here.
    if (close(place.old) != 0 && error == SysError::kNone) error = MapErrno(errno);
    place.old = -1;
  }
  if (place.old >= 0) close(place.old);
  if (place.directory >= 0) close(place.directory);
  return error;
}

struct OutputFile::Emptying {
  std::thread thread;
  std::atomic<bool> done{false};
  SysError error = SysError::kNone;
};

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Ready() const { return !emptying_ || emptying_->done.load(); }

SysError OutputFile::Emptied() {
  if (!emptying_) return SysError::kNone;
  emptying_->thread.join();
  const SysError error = emptying_->error;
  emptying_.reset();
  return error;
}

SysError OutputFile::Create(const std::u16string& path) {
  Close();
  std::string native;
  if (!NativePath(path, native)) return SysError::kInvalidName;
  // A stream (/dev/stderr, a terminal, a FIFO a pipeline reads) takes the
  // lines as they come: it is neither emptied nor locked, and a FIFO waits
  // for its reader as a list waits for its writer.
  struct stat st;
  if (stat(native.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    const int fd = open(native.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return MapErrno(errno);
    if (fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
      close(fd);
      return SysError::kAccessDenied;
    }
    handle_ = fd;
    return SysError::kNone;
  }
  Place place;
  SysError error = FindPlace(std::move(native), place);
  int fd = place.old;
  if (error == SysError::kNone && fd < 0) {
    fd = openat(place.directory, place.name.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) error = MapErrno(errno);
  }
  if (place.directory >= 0) close(place.directory);
  // Two runs writing the same file at once would mix their lines; the
  // second one fails instead, as it would on Windows.
  if (error == SysError::kNone && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = SysError::kSharingViolation;
  }
  if (error != SysError::kNone) {
    if (fd >= 0) close(fd);
    return error;
  }
  handle_ = fd;
  struct stat now;
  if (fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_size > 0) {
    try {
      auto emptying = std::make_unique<Emptying>();
      Emptying* state = emptying.get();
      state->thread = std::thread([state, fd] {
        if (ftruncate(fd, 0) != 0) state->error = MapErrno(errno);
        state->done.store(true);
      });
      emptying_ = std::move(emptying);
      return SysError::kNone;
    } catch (const std::system_error&) {
      // No thread to spare: emptied here.
    }
  }
  if (ftruncate(fd, 0) != 0) {
    error = MapErrno(errno);
    Close();
  }
  return error;
}

SysError OutputFile::Write(std::string_view bytes) {
  if (handle_ < 0) return SysError::kInvalidName;
  const SysError emptied = Emptied();
  if (emptied != SysError::kNone) return emptied;
  return WriteAll(static_cast<int>(handle_), bytes);
}

SysError OutputFile::Close() {
  const SysError emptied = Emptied();
  if (handle_ < 0) return SysError::kNone;
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  const SysError closed = close(fd) == 0 ? SysError::kNone : MapErrno(errno);
  return emptied != SysError::kNone ? emptied : closed;
}

}  // namespace platform
