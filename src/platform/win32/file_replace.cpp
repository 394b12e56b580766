// Win32 implementation of ReplaceableFile: a file's content replaced by
// ReplaceFileW, which keeps the old file's ACL, creation time and alternate
// data streams.
//
// The old file is held from Open until the end with read access and
// FILE_SHARE_READ | FILE_SHARE_DELETE: nobody may write it meanwhile, and
// ReplaceFileW, which opens it with GENERIC_READ and DELETE and shares all,
// may still put the new file in its place. Every path reaches the system in
// its literal form ("\\?\"), so that a name like "NUL.txt" is the file.
#include <cstdio>
#include <string>

#include "platform/file_replace.h"
#include "platform/paths.h"
#include "platform/win32/win32_internal.h"

namespace platform {

using win32::LastError;
using win32::Wide;

namespace {

ReplaceResult Refusal(ReplaceRefusal refusal, SysError error = SysError::kNone) {
  ReplaceResult result;
  result.refusal = refusal;
  result.error = error;
  return result;
}

ReplaceResult SystemFailure() { return Refusal(ReplaceRefusal::kSystem, LastError()); }

// The attributes a file keeps through its replacement. ReplaceFileW does not
// carry them over, so the new file is made with them. Archive is always
// set, as the system sets it on every write: the content changed, and a
// backup must see it.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool SameLook(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
         a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
         a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime &&
         a.nNumberOfLinks == b.nNumberOfLinks && a.dwFileAttributes == b.dwFileAttributes;
}

// Reads the whole file from its start; false when it fails or is not
// `size` bytes long.
bool ReadExactly(HANDLE h, std::uint64_t size, std::string& bytes) {
  bytes.resize(static_cast<std::size_t>(size) + 1);
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(done);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(done) >> 32);
    const std::size_t left = bytes.size() - done;
    const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!ReadFile(h, bytes.data() + done, chunk, &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return false;
    }
    if (n == 0) break;
    done += n;
  }
  if (done != size) return false;
  bytes.resize(static_cast<std::size_t>(size));
  return true;
}

// A name for the new file beside `name`: "." and the name (cut where it
// would make the name too long), "." and eight hexadecimal digits, and the
// ending every run looks for (kReplacementMask).
std::u16string TemporaryName(const std::u16string& name) {
  static unsigned counter = 0;
  LARGE_INTEGER now = {};
  QueryPerformanceCounter(&now);
  const unsigned long mix = static_cast<unsigned long>(now.QuadPart) ^
                            (static_cast<unsigned long>(GetCurrentProcessId()) << 12) ^
                            (++counter * 0x9E3779B1u);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08lx", mix & 0xFFFFFFFFul);
  std::u16string result = u"." + name.substr(0, 200) + u".";
  for (const char* c = digits; *c != '\0'; ++c) result += static_cast<char16_t>(*c);
  return result + u".zscheck-tmp";
}

}  // namespace

struct ReplaceableFile::State {
  std::u16string path;       // literal
  std::u16string directory;  // literal, ending with "\"
  std::u16string name;
  HANDLE old = INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION seen = {};
  std::string content;

  ~State() {
    if (old != INVALID_HANDLE_VALUE) CloseHandle(old);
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
  auto state = std::make_unique<State>();
  state->path = LiteralPath(path);
  const std::size_t cut = state->path.rfind(u'\\');
  if (cut == std::u16string::npos || cut + 1 == state->path.size()) {
    return Refusal(ReplaceRefusal::kNotRegular);
  }
  state->directory = state->path.substr(0, cut + 1);
  state->name = state->path.substr(cut + 1);

  const DWORD attributes = GetFileAttributesW(Wide(state->path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return SystemFailure();
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Refusal(ReplaceRefusal::kSymbolicLink);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Refusal(ReplaceRefusal::kNotRegular);
  if (attributes & FILE_ATTRIBUTE_READONLY) return Refusal(ReplaceRefusal::kReadOnly);
  // Whether the process may write it (its ACL), asked before the file is
  // held, as the hold refuses every writer, this process too.
  const HANDLE probe = CreateFileW(Wide(state->path), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_ACCESS_DENIED ? Refusal(ReplaceRefusal::kReadOnly)
                                                 : SystemFailure();
  }
  CloseHandle(probe);
  state->old = CreateFileW(Wide(state->path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (state->old == INVALID_HANDLE_VALUE) return SystemFailure();
  if (GetFileType(state->old) != FILE_TYPE_DISK) return Refusal(ReplaceRefusal::kNotRegular);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(state->old, &info)) return SystemFailure();
  // What was looked at by its path may have been swapped before the open.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return Refusal(ReplaceRefusal::kSymbolicLink);
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Refusal(ReplaceRefusal::kNotRegular);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return Refusal(ReplaceRefusal::kReadOnly);
  if (info.nNumberOfLinks > 1) {
    ReplaceResult result = Refusal(ReplaceRefusal::kHardLinks);
    result.links = info.nNumberOfLinks;
    return result;
  }
  const std::uint64_t size =
      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (!ReadExactly(state->old, size, state->content)) return Refusal(ReplaceRefusal::kChanged);
  if (!GetFileInformationByHandle(state->old, &state->seen)) return SystemFailure();
  if (!SameLook(info, state->seen)) return Refusal(ReplaceRefusal::kChanged);
  state_ = std::move(state);
  return ReplaceResult{};
}

// Only a file made there would tell for sure, and a run that shows what it
// would do changes nothing; the ACL of the directory is left to the
// replacement.
ReplaceResult ReplaceableFile::CheckDirectory() {
  if (!state_) return Refusal(ReplaceRefusal::kSystem, SysError::kInvalidName);
  return ReplaceResult{};
}

ReplaceResult ReplaceableFile::Replace(std::string_view content) {
  if (!state_) return Refusal(ReplaceRefusal::kSystem, SysError::kInvalidName);
  State& state = *state_;
  const std::u16string temporary = state.directory + TemporaryName(state.name);
  const DWORD attributes = (state.seen.dwFileAttributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
  const HANDLE h =
      CreateFileW(Wide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const ReplaceResult result = GetLastError() == ERROR_ACCESS_DENIED
                                     ? Refusal(ReplaceRefusal::kDirectoryRefused)
                                     : SystemFailure();
    Close();
    return result;
  }
  ReplaceResult result;
  const SysError written = win32::WriteAll(h, content);
  if (written != SysError::kNone) {
    result = Refusal(ReplaceRefusal::kSystem, written);
  } else if (!FlushFileBuffers(h)) {
    result = SystemFailure();
  }
  if (!CloseHandle(h) && result.ok()) result = SystemFailure();
  // The last look before the replacement: the hold kept writers away, but a
  // program that held the file before it was opened here may still have
  // written it.
  BY_HANDLE_FILE_INFORMATION now;
  std::string again;
  if (result.ok() && (!GetFileInformationByHandle(state.old, &now) || !SameLook(state.seen, now) ||
                      !ReadExactly(state.old, state.content.size(), again) ||
                      again != state.content)) {
    result = Refusal(ReplaceRefusal::kChanged);
  }
  if (result.ok() && !ReplaceFileW(Wide(state.path), Wide(temporary), nullptr, 0, nullptr, nullptr)) {
    result = SystemFailure();
    // Without a backup, a replacement that fails late may have removed the
    // old file already (ERROR_UNABLE_TO_MOVE_REPLACEMENT): the new one,
    // complete and checked, then takes its name.
    if (GetFileAttributesW(Wide(state.path)) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() == ERROR_FILE_NOT_FOUND &&
        MoveFileExW(Wide(temporary), Wide(state.path), MOVEFILE_WRITE_THROUGH)) {
      result = ReplaceResult{};
    }
  }
  if (!result.ok()) DeleteFileW(Wide(temporary));
  Close();
  return result;
}

}  // namespace platform
