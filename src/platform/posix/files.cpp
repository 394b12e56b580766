// POSIX implementation of the file operations of the platform layer.
//
// Assumes Linux: lstat/stat for attributes (a symbolic link is a reparse
// point), open with O_NONBLOCK and O_NOCTTY so that no open can wait on a
// FIFO or adopt a terminal, and fstat for the size. Only regular files are
// ever read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/lossless_utf8.h"
#include "platform/posix/posix_internal.h"

namespace platform {
namespace posix {

bool NativePath(const std::u16string& path, std::string& native) {
  if (path.find(u'\0') != std::u16string::npos) return false;
  native = EncodeLosslessUtf8(path);
  return true;
}

SysError MapErrno(int error) {
  switch (error) {
    case 0: return SysError::kNone;
    case ENOENT: return SysError::kFileNotFound;
    case ENOTDIR: return SysError::kPathNotFound;
    case EACCES:
    case EPERM: return SysError::kAccessDenied;
    case ENAMETOOLONG: return SysError::kFilenameTooLong;
    case ELOOP: return SysError::kCantResolveFilename;
    case EBUSY:
    case ETXTBSY: return SysError::kSharingViolation;
    case EINVAL: return SysError::kInvalidName;
    case ENOSPC:
    case EDQUOT: return SysError::kDiskFull;
    default: return SysError::kOther;
  }
}

}  // namespace posix

using posix::MapErrno;
using posix::NativePath;

namespace {

constexpr int kReadFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

}  // namespace

Attributes ReadAttributes(const std::u16string& path) {
  Attributes result;
  std::string native;
  if (!NativePath(path, native)) {
    result.error = SysError::kInvalidName;
    return result;
  }
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) {
    result.error = MapErrno(errno);
    return result;
  }
  result.valid = true;
  if (S_ISLNK(st.st_mode)) {
    result.bits = kAttrReparsePoint;
    struct stat target;
    if (stat(native.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
      result.bits |= kAttrDirectory;
    }
  } else if (S_ISDIR(st.st_mode)) {
    result.bits = kAttrDirectory;
  } else {
    result.bits = S_ISREG(st.st_mode) ? kAttrNormal : kAttrDevice;
  }
  return result;
}

SysError ProbeOpenForRead(const std::u16string& path) {
  std::string native;
  if (!NativePath(path, native)) return SysError::kInvalidName;
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return MapErrno(errno);
  // A FIFO, socket or device exists, and that is all this probe needs to
  // know: opening one may wait or have effects of its own.
  if (!S_ISREG(st.st_mode)) return SysError::kNone;
  const int fd = open(native.c_str(), kReadFlags);
  if (fd < 0) return MapErrno(errno);
  close(fd);
  return SysError::kNone;
}

SysError ProbeOpenDirectory(const std::u16string& path) {
  std::string native;
  if (!NativePath(path, native)) return SysError::kInvalidName;
  const int fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return MapErrno(errno);
  close(fd);
  return SysError::kNone;
}

EntryLookup LookUpEntry(const std::u16string& path) {
  std::string native;
  if (!NativePath(path, native)) return EntryLookup::kNotFound;
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) return EntryLookup::kNotFound;
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    if (stat(native.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
      return EntryLookup::kDirectory;
    }
    return EntryLookup::kFile;
  }
  return S_ISDIR(st.st_mode) ? EntryLookup::kDirectory : EntryLookup::kFile;
}

InputFile::~InputFile() { Close(); }

namespace {

// Opens a regular file for reading (relative to `dirFd`) and takes its size
// with the same fstat that checks its type; anything but a regular file is
// closed unread.
SysError OpenRegularFile(int dirFd, const std::string& native, int extraFlags, int& fd,
                         struct stat& st) {
  fd = openat(dirFd, native.c_str(), kReadFlags | extraFlags);
  if (fd < 0) return MapErrno(errno);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    fd = -1;
    return SysError::kAccessDenied;
  }
  return SysError::kNone;
}

}  // namespace

SysError InputFile::Open(const std::u16string& path) {
  Close();
  std::string native;
  if (!NativePath(path, native)) return SysError::kInvalidName;
  // Look before opening: a FIFO or device must never be opened, let alone
  // read (a FIFO would wait, /dev/zero never ends). Whatever is swapped in
  // between the look and the open is checked again once it is open.
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return MapErrno(errno);
  if (!S_ISREG(st.st_mode)) return SysError::kAccessDenied;
  int fd = -1;
  const SysError error = OpenRegularFile(AT_FDCWD, native, 0, fd, st);
  if (error == SysError::kNone) {
    handle_ = fd;
    size_ = st.st_size;
    device_ = static_cast<std::uint64_t>(st.st_dev);
    node_ = static_cast<std::uint64_t>(st.st_ino);
  }
  return error;
}

SysError InputFile::OpenListed(const Directory& directory, const std::u16string& name) {
  Close();
  std::string native;
  if (!NativePath(name, native)) return SysError::kInvalidName;
  // No look first, but no link followed either: the entry was listed as a
  // plain file, and a link that has taken its place since is the caller's
  // to judge (ELOOP, kCantResolveFilename).
  int fd = -1;
  struct stat st;
  const SysError error = OpenRegularFile(directory.state().fd, native, O_NOFOLLOW, fd, st);
  if (error == SysError::kNone) {
    handle_ = fd;
    size_ = st.st_size;
    device_ = static_cast<std::uint64_t>(st.st_dev);
    node_ = static_cast<std::uint64_t>(st.st_ino);
  }
  return error;
}

std::optional<FileIdentity> InputFile::Identity() const {
  if (handle_ == kClosed) return std::nullopt;
  FileIdentity identity;
  identity.volume = device_;
  identity.low = node_;
  identity.regularFile = true;
  return identity;
}

bool InputFile::Size(std::int64_t& size) {
  if (handle_ == kClosed) return false;
  size = size_;
  return true;
}

bool InputFile::Read(void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (handle_ == kClosed) return false;
  for (;;) {
    const ssize_t n = read(static_cast<int>(handle_), buffer, count);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

bool InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (handle_ == kClosed) return false;
  for (;;) {
    const ssize_t n =
        pread(static_cast<int>(handle_), buffer, count, static_cast<off_t>(offset));
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

void InputFile::Close() {
  if (handle_ != kClosed) {
    close(static_cast<int>(handle_));
    handle_ = kClosed;
  }
}

StreamInput::~StreamInput() {
  if (owned_) close(static_cast<int>(handle_));
}

SysError StreamInput::Open(const std::u16string& path) {
  std::string native;
  if (!NativePath(path, native)) return SysError::kInvalidName;
  // A device is refused unopened: /dev/zero would be read until memory runs
  // out, and opening a device may have effects of its own. No O_NONBLOCK:
  // a FIFO waits for its writer, and a pipe is read until its writer ends.
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return MapErrno(errno);
  const auto isList = [](const struct stat& s) { return S_ISREG(s.st_mode) || S_ISFIFO(s.st_mode); };
  if (!isList(st)) return SysError::kAccessDenied;
  const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return MapErrno(errno);
  // Whatever was put in its place meanwhile is looked at again.
  if (fstat(fd, &st) != 0 || !isList(st)) {
    close(fd);
    return SysError::kAccessDenied;
  }
  handle_ = fd;
  owned_ = true;
  return SysError::kNone;
}

void StreamInput::UseStandardInput() { handle_ = STDIN_FILENO; }

SysError StreamInput::Read(void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  for (;;) {
    const ssize_t n = read(static_cast<int>(handle_), buffer, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return MapErrno(errno);
    got = static_cast<std::size_t>(n);
    return SysError::kNone;
  }
}

}  // namespace platform
