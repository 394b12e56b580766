// Win32 implementation of file identity. A file is opened without asking for
// any access (which no sharing mode refuses, so also a file another process
// or this one holds open without sharing), links followed, and asked for its
// IDs: FILE_ID_INFO where the system has it (Windows 8 and later: the 128-bit
// file ID that ReFS needs), else the volume serial number and the 64-bit
// file index.
#include <cstring>
#include <vector>

#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/win32/win32_internal.h"

namespace platform {

namespace {

std::u16string FinalPath(HANDLE h) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                              FILE_NAME_NORMALIZED);
    if (n == 0) return std::u16string();
    if (n < buffer.size()) return win32::FromWide(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

// The IDs of an open file, asked with as few calls as the system allows.
std::optional<FileIdentity> IdsOf(HANDLE h) {
  FileIdentity identity;
  FILE_ID_INFO ids;
  if (GetFileInformationByHandleEx(h, FileIdInfo, &ids, sizeof ids)) {
    identity.volume = ids.VolumeSerialNumber;
    static_assert(sizeof ids.FileId.Identifier == 2 * sizeof(std::uint64_t), "a 128-bit ID");
    std::memcpy(&identity.low, ids.FileId.Identifier, sizeof identity.low);
    std::memcpy(&identity.high, ids.FileId.Identifier + sizeof identity.low, sizeof identity.high);
  } else {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
    identity.volume = info.dwVolumeSerialNumber;
    identity.low = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  }
  if (identity.volume == 0) {
    // Serial number 0 (wine's other mounts): the index may repeat across
    // volumes, so the final path decides.
    identity.high = identity.low = 0;
    identity.name = UpperCase(FinalPath(h));
    if (identity.name.empty()) return std::nullopt;
  }
  return identity;
}

// Any handle, also one of a directory, a pipe or the console.
std::optional<FileIdentity> OfHandle(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
  std::optional<FileIdentity> identity = IdsOf(h);
  if (identity) {
    identity->regularFile = GetFileType(h) == FILE_TYPE_DISK &&
                            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }
  return identity;
}

// The path as the file writers open it; directories open too.
HANDLE OpenForIdentity(const std::u16string& path) {
  return CreateFileW(win32::Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<FileIdentity> OfPath(const std::u16string& path, DWORD& error) {
  const HANDLE h = OpenForIdentity(path);
  if (h == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return std::nullopt;
  }
  std::optional<FileIdentity> identity = OfHandle(h);
  CloseHandle(h);
  error = ERROR_SUCCESS;
  return identity;
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::u16string& path) {
  DWORD error = ERROR_SUCCESS;
  return OfPath(path, error);
}

std::optional<FileIdentity> IdentifyTarget(const std::u16string& path) {
  DWORD error = ERROR_SUCCESS;
  std::optional<FileIdentity> identity = OfPath(path, error);
  if (identity || error != ERROR_FILE_NOT_FOUND) return identity;
  // Nothing there yet: the directory it would be made in, and its name.
  const FullPathResult full = FullPath(path);
  const std::u16string name = UpperCase(FileNamePart(full.path));
  if (name.empty()) return std::nullopt;
  identity = OfPath(ParentDirectory(full.path), error);
  if (!identity || identity->regularFile) return std::nullopt;
  identity->name = identity->name.empty() ? name : identity->name + u'\\' + name;
  identity->regularFile = true;
  return identity;
}

std::optional<FileIdentity> IdentifyStandardInput() {
  return OfHandle(GetStdHandle(STD_INPUT_HANDLE));
}

std::optional<FileIdentity> IdentifyStandardOutput() {
  return OfHandle(win32::DataOutputHandle());
}

// Asked of every file a scan reads while it has outputs to pass over: an
// input file is a file on disk already, so only its IDs are asked.
std::optional<FileIdentity> InputFile::Identity() const {
  if (handle_ == kClosed) return std::nullopt;
  std::optional<FileIdentity> identity = IdsOf(reinterpret_cast<HANDLE>(handle_));
  if (identity) identity->regularFile = true;
  return identity;
}

}  // namespace platform
