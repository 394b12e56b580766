// Win32 implementation of the file operations of the platform layer: the
// calls themselves, with the parameters the design names.
//
// Only disk files are ever read or written: every handle is checked with
// GetFileType once it is open, because a plain path whose last name is a DOS
// device name (NUL, CON, AUX, PRN, COM1 to COM9, LPT1 to LPT9, with any
// extension) opens that device on Windows 7 to 10, wherever it stands.
#include <algorithm>
#include <vector>

#include "platform/win32/win32_internal.h"

namespace platform {

using win32::FromWide;
using win32::LastError;
using win32::Wide;

Attributes ReadAttributes(const std::u16string& path) {
  Attributes result;
  const DWORD bits = GetFileAttributesW(Wide(path));
  if (bits == INVALID_FILE_ATTRIBUTES) {
    result.error = LastError();
    return result;
  }
  result.valid = true;
  result.bits = bits;
  return result;
}

SysError ProbeOpenForRead(const std::u16string& path) {
  const HANDLE h = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(h);
  return SysError::kNone;
}

SysError ProbeOpenDirectory(const std::u16string& path) {
  const HANDLE h = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(h);
  return SysError::kNone;
}

EntryLookup LookUpEntry(const std::u16string& path) {
  WIN32_FIND_DATAW data;
  const HANDLE h = FindFirstFileW(Wide(path), &data);
  if (h == INVALID_HANDLE_VALUE) return EntryLookup::kNotFound;
  FindClose(h);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryLookup::kDirectory
                                                            : EntryLookup::kFile;
}

namespace {

constexpr std::u16string_view kExtendedPrefix = u"\\\\?\\";
constexpr std::u16string_view kDevicePrefix = u"\\\\.\\";
constexpr std::u16string_view kUncPrefix = u"\\\\";
constexpr std::u16string_view kExtendedUncPrefix = u"\\\\?\\UNC\\";

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The length of the root that begins a plain path: "C:\" or "C:",
// "\\server\share\", a lone "\"; 0 for a relative path.
std::size_t RootLength(std::u16string_view path) {
  if (path.size() >= 2 && path[1] == u':') return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    std::size_t i = 2;
    for (int part = 0; part < 2; ++part) {  // the server's name, then the share's
      while (i < path.size() && !IsSeparator(path[i])) ++i;
      if (i < path.size()) ++i;
    }
    return i;
  }
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

// A handle of anything but a disk file (a device, the console, a pipe) is
// closed again: nothing is read from or written to it.
SysError KeepDiskFile(HANDLE h, std::intptr_t& handle) {
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return SysError::kAccessDenied;
  }
  handle = reinterpret_cast<std::intptr_t>(h);
  return SysError::kNone;
}

}  // namespace

std::u16string LiteralPath(const std::u16string& path) {
  if (StartsWith(path, kExtendedPrefix) || StartsWith(path, kDevicePrefix)) return path;
  // The directory part is made full as the plain path would be (the prefix
  // turns every such rule off: "." and ".." segments, "/", trailing dots),
  // so that it names the very directory a listing of the plain path read;
  // the last name is kept exactly as it is.
  const std::size_t root = RootLength(path);
  std::size_t end = path.size();
  if (end > root && IsSeparator(path[end - 1])) --end;
  std::size_t start = end;
  while (start > root && !IsSeparator(path[start - 1])) --start;
  std::u16string name = path.substr(start, end - start);
  std::u16string directory = path.substr(0, start);
  if (name.empty()) {
    directory = path;  // a root: "C:\", "\\server\share\"
  } else if (name == u"." || name == u"..") {
    const std::u16string resolved = FullPath(path.substr(0, end) + u"\\").path;
    return resolved.empty() ? path : LiteralPath(resolved);
  } else if (directory.empty()) {
    directory = u".\\";
  }
  std::u16string full = FullPath(directory).path;
  if (full.empty()) return path;
  if (!IsSeparator(full.back())) full.push_back(u'\\');
  if (StartsWith(full, kExtendedPrefix) || StartsWith(full, kDevicePrefix)) return full + name;
  if (StartsWith(full, kUncPrefix)) {
    return std::u16string(kExtendedUncPrefix) + full.substr(kUncPrefix.size()) + name;
  }
  if (full.size() >= 3 && full[1] == u':') return std::u16string(kExtendedPrefix) + full + name;
  return path;
}

FullPathResult FullPath(const std::u16string& path) {
  FullPathResult result;
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    SetLastError(0);
    const DWORD n = GetFullPathNameW(Wide(path), static_cast<DWORD>(buffer.size()),
                                     buffer.data(), nullptr);
    result.error = LastError();
    if (n < buffer.size()) {
      result.path = FromWide(buffer.data(), n);
      return result;
    }
    buffer.resize(n + 1);
  }
}

InputFile::~InputFile() { Close(); }

SysError InputFile::Open(const std::u16string& path) {
  Close();
  const HANDLE h = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  return KeepDiskFile(h, handle_);
}

// The listed name goes to the file system as it is: "NUL.txt" from a share
// or an unpacked archive is a file there, not the device.
SysError InputFile::OpenListed(const Directory& directory, const std::u16string& name) {
  return Open(LiteralPath(directory.Path() + name));
}

bool InputFile::Size(std::int64_t& size) {
  if (handle_ == kClosed) return false;
  const HANDLE h = reinterpret_cast<HANDLE>(handle_);
  // By moving to the end and back, as the reading starts at the beginning.
  LARGE_INTEGER zero{}, end{};
  if (!SetFilePointerEx(h, zero, &end, FILE_END)) return false;
  if (!SetFilePointerEx(h, zero, nullptr, FILE_BEGIN)) return false;
  size = end.QuadPart;
  return true;
}

bool InputFile::Read(void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (handle_ == kClosed) return false;
  const DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
  DWORD n = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, chunk, &n, nullptr)) return false;
  got = n;
  return true;
}

void InputFile::Close() {
  if (handle_ != kClosed) {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kClosed;
  }
}

namespace win32 {

std::optional<DirectoryId> IdentifyDirectory(const std::u16string& path) {
  // No access asked for: only the identity is read, and that is allowed
  // also where listing the directory is not. Links are followed, so a
  // junction names the directory it leads to.
  const HANDLE h = CreateFileW(Wide(LiteralPath(path)), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!known) return std::nullopt;
  return DirectoryId{info.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace win32

}  // namespace platform

namespace platform {

SysError WriteNewFile(const std::u16string& path, const std::string& bytes) {
  const HANDLE h = CreateFileW(win32::Wide(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win32::LastError();
  // "NUL.log" opens the device, which swallows every byte: no log is saved.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return SysError::kAccessDenied;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      const SysError error = win32::LastError();
      CloseHandle(h);
      return error == SysError::kNone ? SysError::kOther : error;
    }
    done += written;
  }
  if (!CloseHandle(h)) return win32::LastError();
  return SysError::kNone;
}

}  // namespace platform
