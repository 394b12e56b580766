// Win32 implementation of the directory search of the platform layer: the
// system's own search and wildcard matching, in its basic and large-fetch
// form (no short names are needed, and big directories arrive in fewer
// calls). The order is the system's.
//
// A directory is searched by the LiteralPath of its path, as files are
// opened: the plain path would drop a trailing dot or blank of every name in
// it, and "sub." would be listed as "sub".
#include "platform/win32/win32_internal.h"

namespace platform {

struct Directory::State {
  std::u16string path;  // ends with "\\"
};

Directory::Directory(std::unique_ptr<State> state) : state_(std::move(state)) {}
Directory::~Directory() = default;

namespace {

std::shared_ptr<Directory> DirectoryAt(std::u16string path) {
  if (path.empty() || path.back() != u'\\') path.push_back(u'\\');
  auto state = std::make_unique<Directory::State>();
  state->path = std::move(path);
  return std::make_shared<Directory>(std::move(state));
}

}  // namespace

// Nothing is opened: every search names the directory by its path.
std::shared_ptr<Directory> Directory::Open(const std::u16string& path) { return DirectoryAt(path); }

std::shared_ptr<Directory> Directory::OpenCurrent() { return DirectoryAt(CurrentDirectory()); }

std::shared_ptr<Directory> Directory::OpenSubdirectory(const DirEntry& entry) const {
  return DirectoryAt(state_->path + entry.name);
}

const std::u16string& Directory::Path() const { return state_->path; }

std::optional<DirectoryId> Directory::Identity() const {
  return win32::IdentifyDirectory(state_->path);
}

std::vector<DirEntry> Directory::TakeSubdirectories() {
  std::vector<DirEntry> subdirectories;
  DirectorySearch search;
  if (!search.Start(*this, u"*.*")) return subdirectories;
  DirEntry entry;
  while (search.Next(entry)) {
    if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (entry.name == u"." || entry.name == u"..") continue;
    // "..\inner" would lead out of the tree: passed over, as a directory
    // that cannot be listed is.
    if (!IsJoinableName(entry.name)) continue;
    subdirectories.push_back(std::move(entry));
  }
  return subdirectories;
}

struct DirectorySearch::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW pending;
  bool hasPending = false;
};

DirectorySearch::DirectorySearch() = default;
DirectorySearch::~DirectorySearch() { Close(); }

bool DirectorySearch::Start(Directory& directory, const std::u16string& mask) {
  Close();
  // The mask's folder part ("..\docs\*.txt") is resolved by the text too.
  const std::u16string pattern = LiteralPath(directory.Path() + mask);
  auto state = std::make_unique<State>();
  state->handle = FindFirstFileExW(win32::Wide(pattern), FindExInfoBasic, &state->pending,
                                   FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (state->handle == INVALID_HANDLE_VALUE) return false;
  state->hasPending = true;
  state_ = std::move(state);
  return true;
}

bool DirectorySearch::Next(DirEntry& entry) {
  if (!state_) return false;
  if (!state_->hasPending) {
    if (!FindNextFileW(state_->handle, &state_->pending)) return false;
  }
  state_->hasPending = false;
  entry.name = win32::FromWide(state_->pending.cFileName, wcslen(state_->pending.cFileName));
  entry.attributes = state_->pending.dwFileAttributes;
  return true;
}

void DirectorySearch::Close() {
  if (state_ && state_->handle != INVALID_HANDLE_VALUE) FindClose(state_->handle);
  state_.reset();
}

}  // namespace platform
