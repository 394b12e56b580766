// POSIX implementation of ReplaceableFile: a file's content replaced by
// rename(), with its mode, owner, group and extended attributes kept.
//
// Assumes Linux with glibc. The old file is opened relative to its
// directory, which is held open too, so that the directory that Replace
// writes into is the one the file was found in. The new file is made without
// a name (O_TMPFILE) where the file system can, so that a kill while it is
// written leaves nothing; it is named just before the rename, and from then
// on the signals that end the process are held until the rename is done or
// the name removed. Where the file system cannot make such a file, a named
// one is made, with those signals held from the start.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_replace.h"
#include "platform/posix/new_file.h"
#include "platform/posix/posix_internal.h"

namespace platform {

using posix::MapErrno;

namespace {

constexpr char kTag[] = ".zscheck-tmp";

ReplaceResult Refusal(ReplaceRefusal refusal, SysError error = SysError::kNone) {
  ReplaceResult result;
  result.refusal = refusal;
  result.error = error;
  return result;
}

ReplaceResult SystemFailure(int cause) { return Refusal(ReplaceRefusal::kSystem, MapErrno(cause)); }

// The errors by which a directory refuses a new file, or a rename within
// it: no write permission, a sticky directory where the file is somebody
// else's, a read-only file system.
bool RefusedByDirectory(int cause) { return cause == EACCES || cause == EPERM || cause == EROFS; }

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The file as Open saw it once its content was read. The change time counts
// too: a chmod or a new attribute after the new file took the old one's
// would be lost.
bool Unchanged(const struct stat& then, const struct stat& now) {
  return then.st_dev == now.st_dev && then.st_ino == now.st_ino && then.st_size == now.st_size &&
         then.st_nlink == now.st_nlink && SameTime(then.st_mtim, now.st_mtim) &&
         SameTime(then.st_ctim, now.st_ctim);
}

// Reads `size` bytes from `fd` at offset 0 and one more to see the end; the
// bytes go to `bytes`. False when the file fails or is not `size` long.
bool ReadExactly(int fd, std::size_t size, std::string& bytes) {
  bytes.resize(size + 1);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done != size) return false;
  bytes.resize(size);
  return true;
}

// The names of the extended attributes of `fd`, each ended by NUL as the
// system lists them; false when the system fails.
bool ListAttributes(int fd, std::vector<std::string>& names) {
  names.clear();
  std::string list;
  for (;;) {
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;  // a file system without them has none
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // grew since the size was asked
    if (got < 0) return false;
    list.resize(static_cast<std::size_t>(got));
    break;
  }
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\0', at);
    names.push_back(list.substr(at, end - at));
    at = end == std::string::npos ? list.size() : end + 1;
  }
  return true;
}

bool ReadAttribute(int fd, const std::string& name, std::string& value) {
  for (;;) {
    const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return false;
    value.resize(static_cast<std::size_t>(got));
    return true;
  }
}

// Gives the new file exactly the extended attributes of the old one: each
// of them copied (the POSIX ACL is one, system.posix_acl_access), and any
// the new file got of its own (an ACL inherited from the directory's
// default ACL) removed. False when one of them cannot be.
bool CopyAttributes(int from, int to) {
  std::vector<std::string> names, made;
  if (!ListAttributes(from, names) || !ListAttributes(to, made)) return false;
  std::string value;
  for (const std::string& name : names) {
    if (!ReadAttribute(from, name, value)) return false;
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  for (const std::string& name : made) {
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    if (fremovexattr(to, name.c_str()) != 0) return false;
  }
  return true;
}

}  // namespace

struct ReplaceableFile::State {
  int directory = -1;
  std::string name;  // in the directory
  int old = -1;
  struct stat seen = {};  // once its content was read
  std::string content;

  ~State() {
    if (old >= 0) close(old);
    if (directory >= 0) close(directory);
  }
};

ReplaceableFile::ReplaceableFile() = default;
ReplaceableFile::~ReplaceableFile() = default;

void ReplaceableFile::Close() { state_.reset(); }

const std::string& ReplaceableFile::Content() const {
  static const std::string kNothing;
  return state_ ? state_->content : kNothing;
}

ReplaceResult ReplaceableFile::Open(const std::u16string& path) {
  Close();
  std::string native;
  if (!posix::NativePath(path, native)) return Refusal(ReplaceRefusal::kSystem, SysError::kInvalidName);
  auto state = std::make_unique<State>();
  const std::size_t slash = native.rfind('/');
  state->name = slash == std::string::npos ? native : native.substr(slash + 1);
  if (state->name.empty() || state->name == "." || state->name == "..") {
    return Refusal(ReplaceRefusal::kNotRegular);
  }
  const std::string directory =
      slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  state->directory = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (state->directory < 0) return SystemFailure(errno);

  struct stat st;
  if (fstatat(state->directory, state->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return SystemFailure(errno);
  }
  if (S_ISLNK(st.st_mode)) return Refusal(ReplaceRefusal::kSymbolicLink);
  if (!S_ISREG(st.st_mode)) return Refusal(ReplaceRefusal::kNotRegular);
  // O_NOFOLLOW and O_NONBLOCK: whatever has been put there since the look
  // (a link, a FIFO) is neither followed nor waited for.
  state->old = openat(state->directory, state->name.c_str(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (state->old < 0) {
    return errno == ELOOP ? Refusal(ReplaceRefusal::kSymbolicLink) : SystemFailure(errno);
  }
  if (fstat(state->old, &st) != 0) return SystemFailure(errno);
  if (!S_ISREG(st.st_mode)) return Refusal(ReplaceRefusal::kNotRegular);
  if (st.st_nlink > 1) {
    ReplaceResult result = Refusal(ReplaceRefusal::kHardLinks);
    result.links = st.st_nlink;
    return result;
  }
  // A file without any write permission bit stays as it is, also for root,
  // who may write anything: somebody made it read-only.
  if ((st.st_mode & 0222) == 0) return Refusal(ReplaceRefusal::kReadOnly);
  if (faccessat(state->directory, state->name.c_str(), W_OK, AT_EACCESS) != 0) {
    return errno == EACCES || errno == EPERM || errno == EROFS ? Refusal(ReplaceRefusal::kReadOnly)
                                                               : SystemFailure(errno);
  }
  if (!ReadExactly(state->old, static_cast<std::size_t>(st.st_size), state->content)) {
    return Refusal(ReplaceRefusal::kChanged);
  }
  if (fstat(state->old, &state->seen) != 0) return SystemFailure(errno);
  if (!Unchanged(st, state->seen)) return Refusal(ReplaceRefusal::kChanged);
  state_ = std::move(state);
  return ReplaceResult{};
}

ReplaceResult ReplaceableFile::CheckDirectory() {
  if (!state_) return Refusal(ReplaceRefusal::kSystem, SysError::kInvalidName);
  const State& state = *state_;
  if (faccessat(state.directory, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    return RefusedByDirectory(errno) ? Refusal(ReplaceRefusal::kDirectoryRefused)
                                     : SystemFailure(errno);
  }
  // In a sticky directory only the owner of a file (or of the directory, or
  // root) may rename over it.
  struct stat dir;
  if (fstat(state.directory, &dir) != 0) return SystemFailure(errno);
  const uid_t me = geteuid();
  if ((dir.st_mode & S_ISVTX) != 0 && me != 0 && me != dir.st_uid && me != state.seen.st_uid) {
    return Refusal(ReplaceRefusal::kDirectoryRefused);
  }
  return ReplaceResult{};
}

namespace {

// The new file, until it has replaced the old one or is gone again.
class NewFile {
 public:
  NewFile(int directory, const std::string& oldName) : directory_(directory), oldName_(oldName) {}
  ~NewFile() {
    if (fd_ >= 0) close(fd_);
    if (!name_.empty()) unlinkat(directory_, name_.c_str(), 0);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Makes it, without a name where `unnamed` and the file system allow;
  // false, with errno, when the directory takes none.
  bool Create(bool unnamed) {
    if (unnamed) {
      fd_ = openat(directory_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      if (fd_ >= 0) return true;
    }
    // Any error of O_TMPFILE (EOPNOTSUPP: a file system without unnamed
    // files) a named file gives again where it is not about unnamed files.
    held_.emplace();
    fd_ = posix::CreateNamedFile(directory_, oldName_, kTag, 0600, name_);
    if (fd_ < 0) name_.clear();
    return fd_ >= 0;
  }
  int fd() const { return fd_; }
  bool named() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

  // Gives an unnamed file its name, holding the signals from then on.
  bool Name() {
    held_.emplace();
    return posix::NameUnnamedFile(fd_, directory_, oldName_, kTag, name_);
  }
  // A late report of a full disk (network file systems) comes here at the
  // latest.
  int Close() {
    const int result = close(fd_);
    fd_ = -1;
    return result;
  }
  // Done: the name now belongs to the replaced file.
  void Renamed() { name_.clear(); }

 private:
  int directory_;
  const std::string& oldName_;
  int fd_ = -1;
  std::string name_;
  // Released once the destructor's body has removed the name.
  std::optional<posix::EndingSignalsHeld> held_;
};

// Gives the new file what the old one has besides its content, in an order
// that keeps each: the owner first (a change of owner clears the set-id
// bits and file capabilities), then the attributes (an ACL sets the mode's
// group bits), then the mode; then checks the result.
ReplaceResult TakeOver(int old, const struct stat& seen, int fd) {
  if (!posix::GiveOwnerAndGroup(fd, seen)) return Refusal(ReplaceRefusal::kOwnerNotKept);
  if (!CopyAttributes(old, fd)) return Refusal(ReplaceRefusal::kAttributesNotKept);
  if (fchmod(fd, seen.st_mode & 07777) != 0) return Refusal(ReplaceRefusal::kOwnerNotKept);
  struct stat made;
  if (fstat(fd, &made) != 0) return SystemFailure(errno);
  // The system drops a set-group-id bit silently where the process is not
  // in the group.
  if (made.st_uid != seen.st_uid || made.st_gid != seen.st_gid ||
      (made.st_mode & 07777) != (seen.st_mode & 07777)) {
    return Refusal(ReplaceRefusal::kOwnerNotKept);
  }
  return ReplaceResult{};
}

}  // namespace

ReplaceResult ReplaceableFile::Replace(std::string_view content) {
  if (!state_) return Refusal(ReplaceRefusal::kSystem, SysError::kInvalidName);
  const State& state = *state_;
  ReplaceResult result;
  for (bool unnamed = true;; unnamed = false) {
    NewFile file(state.directory, state.name);
    if (!file.Create(unnamed)) {
      const int cause = errno;
      result = RefusedByDirectory(cause) ? Refusal(ReplaceRefusal::kDirectoryRefused)
                                         : SystemFailure(cause);
      break;
    }
    const SysError written = posix::WriteAll(file.fd(), content);
    if (written != SysError::kNone) {
      result = Refusal(ReplaceRefusal::kSystem, written);
      break;
    }
    result = TakeOver(state.old, state.seen, file.fd());
    if (!result.ok()) break;
    if (fsync(file.fd()) != 0) {
      result = SystemFailure(errno);
      break;
    }
    // Without /proc and the privilege to name a file by its descriptor, a
    // named file from the start.
    if (!file.named() && !file.Name()) continue;
    if (file.Close() != 0) {
      result = SystemFailure(errno);
      break;
    }
    // The last look before the rename: the old file is still the one read,
    // under its name, with its content.
    struct stat now, entry;
    std::string again;
    if (fstat(state.old, &now) != 0 || !Unchanged(state.seen, now) ||
        fstatat(state.directory, state.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        entry.st_dev != now.st_dev || entry.st_ino != now.st_ino ||
        !ReadExactly(state.old, state.content.size(), again) || again != state.content) {
      result = Refusal(ReplaceRefusal::kChanged);
      break;
    }
    if (renameat(state.directory, file.name().c_str(), state.directory, state.name.c_str()) != 0) {
      const int cause = errno;
      result = RefusedByDirectory(cause) ? Refusal(ReplaceRefusal::kDirectoryRefused)
                                         : SystemFailure(cause);
      break;
    }
    file.Renamed();
    break;
  }
  Close();
  return result;
}

}  // namespace platform
