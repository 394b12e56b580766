// POSIX implementation of the directory search of the platform layer.
//
// A directory is read in one readdir pass and sorted once; the listing is
// kept in the caller's DirectoryCache so that every mask of a scan and the
// walk into subdirectories are answered from it. The entry type that readdir
// reports saves a stat per entry; only links (and file systems that report
// no type) are looked at further, to learn whether they lead to a directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "common/lossless_utf8.h"
#include "common/wildcard.h"
#include "platform/posix/posix_internal.h"

namespace platform {

namespace {

struct ListedEntry {
  std::u16string upper;  // sort and match key
  DirEntry entry;
};

struct Listing {
  std::u16string directory;
  std::vector<ListedEntry> entries;
};

std::uint32_t AttributesOf(int dirFd, const char* name, unsigned char type) {
  struct stat st;
  switch (type) {
    case DT_DIR:
      return kAttrDirectory;
    case DT_LNK:
      // A link to a directory carries both bits, as on Windows.
      if (fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
        return kAttrReparsePoint | kAttrDirectory;
      }
      return kAttrReparsePoint;
    case DT_REG:
      return kAttrNormal;
    case DT_UNKNOWN:
      // Some file systems do not say; then the entry itself is asked.
      if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return kAttrNormal;
      if (S_ISLNK(st.st_mode)) return AttributesOf(dirFd, name, DT_LNK);
      if (S_ISDIR(st.st_mode)) return kAttrDirectory;
      return S_ISREG(st.st_mode) ? kAttrNormal : kAttrDevice;
    default:
      return kAttrDevice;  // FIFO, socket, character or block device
  }
}

std::shared_ptr<const Listing> ReadListing(const std::u16string& directory) {
  std::string native;
  if (!posix::NativePath(directory, native)) return nullptr;
  DIR* dir = opendir(native.c_str());
  if (dir == nullptr) return nullptr;
  auto listing = std::make_shared<Listing>();
  listing->directory = directory;
  const int fd = dirfd(dir);
  while (const dirent* d = readdir(dir)) {
    ListedEntry item;
    item.entry.name = DecodeLosslessUtf8(d->d_name);
    item.entry.attributes = AttributesOf(fd, d->d_name, d->d_type);
    item.upper = UpperCase(item.entry.name);
    listing->entries.push_back(std::move(item));
  }
  closedir(dir);
  std::sort(listing->entries.begin(), listing->entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) {
              if (a.upper != b.upper) return a.upper < b.upper;
              return a.entry.name < b.entry.name;
            });
  return listing;
}

}  // namespace

struct DirectoryCache::State {
  std::shared_ptr<const Listing> last;
};

DirectoryCache::DirectoryCache() : state_(std::make_unique<State>()) {}
DirectoryCache::~DirectoryCache() = default;

struct DirectorySearch::State {
  std::shared_ptr<const Listing> listing;
  std::size_t next = 0;
  std::u16string upperMask;
};

DirectorySearch::DirectorySearch() = default;
DirectorySearch::~DirectorySearch() = default;

bool DirectorySearch::Start(const std::u16string& directory, const std::u16string& mask,
                            DirectoryCache& cache) {
  Close();
  // A mask with a directory part searches that directory; the names found
  // are still the bare entry names.
  std::u16string dir = directory;
  std::u16string pattern = mask;
  const std::size_t slash = mask.rfind(u'/');
  if (slash != std::u16string::npos) {
    dir += mask.substr(0, slash + 1);
    pattern = mask.substr(slash + 1);
  }
  if (pattern.empty()) return false;

  DirectoryCache::State& cached = cache.state();
  if (!cached.last || cached.last->directory != dir) {
    cached.last = ReadListing(dir);
    if (!cached.last) return false;
  }
  state_ = std::make_unique<State>();
  state_->listing = cached.last;
  state_->upperMask = UpperCase(pattern);
  // Like FindFirstFileW, fail when nothing matches at all.
  for (const ListedEntry& item : state_->listing->entries) {
    if (WildcardMatch(item.upper, state_->upperMask)) return true;
    ++state_->next;
  }
  state_.reset();
  return false;
}

bool DirectorySearch::Next(DirEntry& entry) {
  if (!state_) return false;
  const auto& entries = state_->listing->entries;
  while (state_->next < entries.size()) {
    const ListedEntry& item = entries[state_->next++];
    if (WildcardMatch(item.upper, state_->upperMask)) {
      entry = item.entry;
      return true;
    }
  }
  return false;
}

void DirectorySearch::Close() { state_.reset(); }

}  // namespace platform
