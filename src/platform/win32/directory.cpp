// Win32 implementation of the directory search of the platform layer: the
// system's own search and wildcard matching, in its basic and large-fetch
// form (no short names are needed, and big directories arrive in fewer
// calls). The order is the system's.
#include "platform/win32/win32_internal.h"

namespace platform {

struct DirectoryCache::State {};

DirectoryCache::DirectoryCache() : state_(std::make_unique<State>()) {}
DirectoryCache::~DirectoryCache() = default;

struct DirectorySearch::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW pending;
  bool hasPending = false;
};

DirectorySearch::DirectorySearch() = default;
DirectorySearch::~DirectorySearch() { Close(); }

bool DirectorySearch::Start(const std::u16string& directory, const std::u16string& mask,
                            DirectoryCache&) {
  Close();
  const std::u16string pattern = directory + mask;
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
