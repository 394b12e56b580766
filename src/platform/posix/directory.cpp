// POSIX implementation of the directories and the directory search of the
// platform layer.
//
// A directory is held open for as long as the walk needs it, and everything
// below it is opened relative to that descriptor: an entry that is swapped
// for a link after it was listed is never followed, and a walk works where an
// ancestor of its start is not searchable. A directory is read in one
// readdir pass and sorted once; every mask is answered from that listing,
// which is released when the walk takes the subdirectories out of it. The
// entry type that readdir reports saves a stat per entry; only links (and
// file systems that report no type) are looked at further, to learn whether
// they lead to a directory.
//
// Memory that runs out in a system call here (ENOMEM) raises std::bad_alloc:
// a directory that silently lists as empty would make the run report fewer
// files than there are, as if it were complete.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/lossless_utf8.h"
#include "platform/wildcard.h"
#include "platform/posix/posix_internal.h"

namespace platform {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

void ThrowIfOutOfMemory(int error) {
  if (error == ENOMEM) throw std::bad_alloc();
}

std::uint32_t AttributesOf(int dirFd, const char* name, unsigned char type) {
  struct stat st;
  switch (type) {
    case DT_DIR:
      return kAttrDirectory;
    case DT_LNK:
      // A link to a directory carries both bits, as on Windows.
      if (fstatat(dirFd, name, &st, 0) == 0) {
        return S_ISDIR(st.st_mode) ? kAttrReparsePoint | kAttrDirectory : kAttrReparsePoint;
      }
      ThrowIfOutOfMemory(errno);
      return kAttrReparsePoint;
    case DT_REG:
      return kAttrNormal;
    case DT_UNKNOWN:
      // Some file systems do not say; then the entry itself is asked.
      if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        ThrowIfOutOfMemory(errno);
        return kAttrNormal;
      }
      if (S_ISLNK(st.st_mode)) return AttributesOf(dirFd, name, DT_LNK);
      if (S_ISDIR(st.st_mode)) return kAttrDirectory;
      return S_ISREG(st.st_mode) ? kAttrNormal : kAttrDevice;
    default:
      return kAttrDevice;  // FIFO, socket, character or block device
  }
}

// Reads the directory behind `fd` (which stays open) in one pass, sorted by
// upper-cased name, code unit by code unit, ties by the name. False when it
// cannot be read at all; a read that fails part-way keeps what it got.
bool ReadListing(int fd, std::vector<posix::ListedEntry>& entries) {
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    ThrowIfOutOfMemory(errno);
    return false;
  }
  DIR* dir = fdopendir(own);
  if (dir == nullptr) {
    const int error = errno;
    close(own);
    ThrowIfOutOfMemory(error);
    return false;
  }
  // The duplicate shares its position with the original: start at the top,
  // whoever read it before.
  rewinddir(dir);
  struct DirCloser {
    DIR* dir;
    ~DirCloser() { closedir(dir); }
  } closer{dir};
  for (;;) {
    errno = 0;
    const dirent* d = readdir(dir);
    if (d == nullptr) {
      ThrowIfOutOfMemory(errno);
      break;
    }
    posix::ListedEntry item;
    item.entry.name = DecodeLosslessUtf8(d->d_name);
    item.entry.attributes = AttributesOf(fd, d->d_name, d->d_type);
    item.upper = UpperCase(item.entry.name);
    entries.push_back(std::move(item));
  }
  std::sort(entries.begin(), entries.end(), [](const posix::ListedEntry& a, const posix::ListedEntry& b) {
    if (a.upper != b.upper) return a.upper < b.upper;
    return a.entry.name < b.entry.name;
  });
  return true;
}

// A walk holds one descriptor per level. The usual soft limit of 1024 would
// end a deep walk long before the system's own limit does; the first time it
// is reached, it is raised to the hard limit and the open is tried again.
int OpenDirectoryAt(int dirFd, const char* name, int extraFlags) {
  int fd = openat(dirFd, name, kDirectoryFlags | extraFlags);
  if (fd < 0 && errno == EMFILE) {
    static bool raised = false;
    struct rlimit limit;
    if (!raised && getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
      raised = true;
      limit.rlim_cur = limit.rlim_max;
      if (setrlimit(RLIMIT_NOFILE, &limit) == 0) {
        fd = openat(dirFd, name, kDirectoryFlags | extraFlags);
      }
    }
  }
  if (fd < 0) ThrowIfOutOfMemory(errno);
  return fd;
}

}  // namespace

Directory::State::~State() {
  if (fd >= 0) close(fd);
}

Directory::Directory(std::unique_ptr<State> state) : state_(std::move(state)) {}
Directory::~Directory() = default;

namespace {

std::shared_ptr<Directory> MakeDirectory(std::unique_ptr<Directory::State> state) {
  struct stat st;
  if (fstat(state->fd, &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  state->id.device = static_cast<std::uint64_t>(st.st_dev);
  state->id.node = static_cast<std::uint64_t>(st.st_ino);
  return std::shared_ptr<Directory>(new Directory(std::move(state)));
}

std::u16string WithDelimiter(std::u16string path) {
  if (path.empty() || path.back() != u'/') path.push_back(u'/');
  return path;
}

}  // namespace

std::shared_ptr<Directory> Directory::Open(const std::u16string& path) {
  std::string native;
  if (!posix::NativePath(path, native)) return nullptr;
  auto state = std::make_unique<State>();
  state->fd = OpenDirectoryAt(AT_FDCWD, native.c_str(), 0);
  if (state->fd < 0) return nullptr;
  state->path = WithDelimiter(path);
  return MakeDirectory(std::move(state));
}

std::shared_ptr<Directory> Directory::OpenCurrent() {
  auto state = std::make_unique<State>();
  state->path = WithDelimiter(CurrentDirectory());
  // "." rather than the path: the current directory can be walked even when
  // one of its ancestors may not be searched.
  state->fd = OpenDirectoryAt(AT_FDCWD, ".", 0);
  if (state->fd < 0) return nullptr;
  return MakeDirectory(std::move(state));
}

std::shared_ptr<Directory> Directory::OpenSubdirectory(const DirEntry& entry) const {
  std::string native;
  if (!posix::NativePath(entry.name, native)) return nullptr;
  auto state = std::make_unique<State>();
  // An entry listed as a real directory must still be one: a link put in its
  // place since is not followed. A listed link is followed, as links are.
  const bool listedAsLink = entry.attributes & kAttrReparsePoint;
  state->fd = OpenDirectoryAt(state_->fd, native.c_str(), listedAsLink ? 0 : O_NOFOLLOW);
  if (state->fd < 0) return nullptr;
  state->path = state_->path + entry.name + u'/';
  return MakeDirectory(std::move(state));
}

const std::u16string& Directory::Path() const { return state_->path; }

std::optional<DirectoryId> Directory::Identity() const { return state_->id; }

namespace {

bool EnsureListed(Directory::State& state) {
  if (!state.listed) {
    state.listed = true;
    state.readable = ReadListing(state.fd, state.entries);
  }
  return state.readable;
}

bool IsDotEntry(const std::u16string& name) { return name == u"." || name == u".."; }

}  // namespace

std::vector<DirEntry> Directory::TakeSubdirectories() {
  std::vector<DirEntry> subdirectories;
  if (!EnsureListed(*state_)) return subdirectories;
  for (posix::ListedEntry& item : state_->entries) {
    if ((item.entry.attributes & kAttrDirectory) && !IsDotEntry(item.entry.name)) {
      subdirectories.push_back(std::move(item.entry));
    }
  }
  // Nothing else of the listing is needed any more.
  std::vector<posix::ListedEntry>().swap(state_->entries);
  return subdirectories;
}

struct DirectorySearch::State {
  std::shared_ptr<Directory> folder;  // the mask's folder, when it names one
  const std::vector<posix::ListedEntry>* entries = nullptr;
  std::size_t next = 0;
  std::u16string upperMask;
};

DirectorySearch::DirectorySearch() = default;
DirectorySearch::~DirectorySearch() = default;

bool DirectorySearch::Start(Directory& directory, const std::u16string& mask) {
  Close();
  auto state = std::make_unique<State>();
  // A mask with a folder part searches that folder; the names found are
  // still the bare entry names.
  Directory* searched = &directory;
  std::u16string pattern = mask;
  const std::size_t slash = mask.rfind(u'/');
  if (slash != std::u16string::npos) {
    state->folder = directory.OpenSubdirectory(
        DirEntry{mask.substr(0, slash), kAttrReparsePoint | kAttrDirectory});
    if (!state->folder) return false;
    searched = state->folder.get();
    pattern = mask.substr(slash + 1);
  }
  if (pattern.empty()) return false;
  if (!EnsureListed(searched->state())) return false;
  state->entries = &searched->state().entries;
  state->upperMask = UpperCase(pattern);
  // Like FindFirstFileW, fail when nothing matches at all.
  for (const posix::ListedEntry& item : *state->entries) {
    if (WildcardMatch(item.upper, state->upperMask)) {
      state_ = std::move(state);
      return true;
    }
    ++state->next;
  }
  return false;
}

bool DirectorySearch::Next(DirEntry& entry) {
  if (!state_) return false;
  const auto& entries = *state_->entries;
  while (state_->next < entries.size()) {
    const posix::ListedEntry& item = entries[state_->next++];
    if (WildcardMatch(item.upper, state_->upperMask)) {
      entry = item.entry;
      return true;
    }
  }
  return false;
}

void DirectorySearch::Close() { state_.reset(); }

}  // namespace platform
