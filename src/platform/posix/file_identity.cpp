// POSIX implementation of file identity: the device and inode of what stat
// and fstat find, links followed. Assumes Linux; /proc/self/fd links (and
// /dev/stdout, which leads there) are followed by stat to the open file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_identity.h"
#include "platform/lossless_utf8.h"
#include "platform/posix/posix_internal.h"

namespace platform {

namespace posix {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// As many links as the system follows in one lookup before it gives ELOOP.
constexpr int kMaxLinks = 40;

SysError FollowLinks(std::string& path) {
  for (int links = 0;; ++links) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? SysError::kNone : MapErrno(errno);
    if (!S_ISLNK(st.st_mode)) return SysError::kNone;
    if (links == kMaxLinks) return SysError::kCantResolveFilename;
    std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return MapErrno(errno);
    // Changed since the look: the next round reads it again.
    if (static_cast<std::size_t>(n) == target.size()) continue;
    target.resize(static_cast<std::size_t>(n));
    if (target.empty()) return SysError::kFileNotFound;
    path = target[0] == '/' ? target : DirectoryOf(path) + '/' + target;
  }
}

}  // namespace posix

namespace {

FileIdentity Of(const struct stat& st) {
  FileIdentity identity;
  identity.volume = static_cast<std::uint64_t>(st.st_dev);
  identity.low = static_cast<std::uint64_t>(st.st_ino);
  identity.regularFile = S_ISREG(st.st_mode);
  return identity;
}

std::optional<FileIdentity> OfDescriptor(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return std::nullopt;
  return Of(st);
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::u16string& path) {
  std::string native;
  struct stat st;
  if (!posix::NativePath(path, native) || stat(native.c_str(), &st) != 0) return std::nullopt;
  return Of(st);
}

std::optional<FileIdentity> IdentifyTarget(const std::u16string& path) {
  std::string native;
  if (!posix::NativePath(path, native)) return std::nullopt;
  struct stat st;
  if (stat(native.c_str(), &st) == 0) return Of(st);
  if (errno != ENOENT) return std::nullopt;
  // Nothing there yet: where a write would make it, through the links at
  // the end of the path (a dangling link makes its target).
  if (posix::FollowLinks(native) != SysError::kNone) return std::nullopt;
  const std::size_t slash = native.rfind('/');
  const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." ||
      stat(posix::DirectoryOf(native).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return std::nullopt;
  }
  FileIdentity identity = Of(st);
  identity.name = DecodeLosslessUtf8(name);
  identity.regularFile = true;
  return identity;
}

std::optional<FileIdentity> IdentifyStandardInput() { return OfDescriptor(STDIN_FILENO); }

std::optional<FileIdentity> IdentifyStandardOutput() {
  return OfDescriptor(posix::DataOutputDescriptor());
}

}  // namespace platform
