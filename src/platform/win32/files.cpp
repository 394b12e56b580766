// Win32 implementation of the file operations of the platform layer: the
// calls themselves, with the parameters the Win32 file functions are asked
// for.
//
// Only disk files are ever read or written: every handle is checked with
// GetFileType once it is open, because a plain path whose last name is a DOS
// device name (NUL, CON, AUX, PRN, COM1 to COM9, LPT1 to LPT9, with any
// extension) opens that device on Windows 7 to 10, wherever it stands.
//
// What is read goes to the system by its LiteralPath, so that a path names
// the file its text names: "NUL.txt" and "sub.\a.txt" from a listing or a
// list are those files, not the device and not "sub\a.txt". What is written
// (the log, the JSON file) goes by the plain path the user gave, where
// "NUL.log" is the device and is refused as such.
#include <cstring>
#include <vector>

#include "platform/win32/win32_internal.h"

namespace platform {

using win32::FromWide;
using win32::LastError;
using win32::Wide;

Attributes ReadAttributes(const std::u16string& path) {
  Attributes result;
  const DWORD bits = GetFileAttributesW(Wide(LiteralPath(path)));
  if (bits == INVALID_FILE_ATTRIBUTES) {
    result.error = LastError();
    return result;
  }
  result.valid = true;
  result.bits = bits;
  return result;
}

SysError ProbeOpenForRead(const std::u16string& path) {
  const HANDLE h = CreateFileW(Wide(LiteralPath(path)), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(h);
  return SysError::kNone;
}

SysError ProbeOpenDirectory(const std::u16string& path) {
  const HANDLE h = CreateFileW(Wide(LiteralPath(path)), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(h);
  return SysError::kNone;
}

EntryLookup LookUpEntry(const std::u16string& path) {
  WIN32_FIND_DATAW data;
  const HANDLE h = FindFirstFileW(Wide(LiteralPath(path)), &data);
  if (h == INVALID_HANDLE_VALUE) return EntryLookup::kNotFound;
  FindClose(h);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryLookup::kDirectory
                                                            : EntryLookup::kFile;
}

namespace {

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

InputFile::~InputFile() { Close(); }

SysError InputFile::Open(const std::u16string& path) {
  Close();
  const HANDLE h = CreateFileW(Wide(LiteralPath(path)), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  return KeepDiskFile(h, handle_);
}

// The listed name goes to the file system as it is: "NUL.txt" from a share
// or an unpacked archive is a file there, not the device.
SysError InputFile::OpenListed(const Directory& directory, const std::u16string& name) {
  return Open(directory.Path() + name);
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

bool InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (handle_ == kClosed) return false;
  // A synchronous handle reads at the offset of the OVERLAPPED record.
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
  DWORD n = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, chunk, &n, &at)) {
    return GetLastError() == ERROR_HANDLE_EOF;
  }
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
  DirectoryId id;
  bool known = false;
  // The 128-bit id (Windows 8 and later): ReFS gives no unique 64-bit index.
  FILE_ID_INFO idInfo;
  if (GetFileInformationByHandleEx(h, FileIdInfo, &idInfo, sizeof idInfo)) {
    id.device = idInfo.VolumeSerialNumber;
    std::memcpy(&id.node, idInfo.FileId.Identifier, sizeof id.node);
    std::memcpy(&id.nodeHigh, idInfo.FileId.Identifier + sizeof id.node, sizeof id.nodeHigh);
    known = true;
  } else {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
      id.device = info.dwVolumeSerialNumber;
      id.node = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
      known = true;
    }
  }
  // A volume without a serial number (wine gives 0 for every mount but the
  // drive's own) makes the index mean nothing across volumes: the root of
  // every fresh file system has the same one. There the directory is known
  // by the path the system finally opened, links resolved, which still ends
  // a loop of junctions.
  if (known && id.device == 0) {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
      const DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                FILE_NAME_NORMALIZED);
      if (n == 0) break;  // the serial and the index then, as far as they go
      if (n < buffer.size()) {
        id.finalPath = FromWide(buffer.data(), n);
        break;
      }
      buffer.resize(n + 1);
    }
  }
  CloseHandle(h);
  if (!known) return std::nullopt;
  return id;
}

SysError WriteAll(HANDLE h, std::string_view bytes, WrittenCount counted) {
  const bool sent = WriteInFull(bytes, counted, [h](const char* p, std::size_t n, std::size_t& w) {
    DWORD written = 0;
    const bool done = WriteFile(h, p, static_cast<DWORD>(n), &written, nullptr) != 0;
    w = written;
    return done;
  });
  if (sent) return SysError::kNone;
  const SysError error = LastError();
  return error == SysError::kNone ? SysError::kOther : error;
}

}  // namespace win32

}  // namespace platform

namespace platform {

SysError WriteNewFile(const std::u16string& path, const std::string& bytes) {
  return WriteNewFile(path, std::vector<std::string_view>{bytes});
}

namespace {

// The new file beside the old one while it is written: the old one's name
// (cut where it would make the name too long) and a suffix of its own. The
// name is the same for every run, so that a run killed while it writes
// leaves at most this one file, which the next run writes over; and a
// second run writing the same file at the same time finds it held and is
// refused.
constexpr std::u16string_view kNewFileSuffix = u".zscheck-neu";

std::u16string NewFilePath(const std::u16string& path) {
  const std::u16string name = FileNamePart(path);
  return path.substr(0, path.size() - name.size()) + name.substr(0, 200) +
         std::u16string(kNewFileSuffix);
}

SysError WritePieces(HANDLE h, const std::vector<std::string_view>& pieces) {
  for (const std::string_view piece : pieces) {
    const SysError error = win32::WriteAll(h, piece);
    if (error != SysError::kNone) return error;
  }
  return SysError::kNone;
}

// Creates the file anew in its place and writes it: what an interruption
// leaves is the beginning of the new bytes.
SysError WriteInPlace(const std::u16string& path, const std::vector<std::string_view>& pieces) {
  OutputFile file;
  SysError error = file.Create(path);
  for (std::size_t i = 0; error == SysError::kNone && i < pieces.size(); ++i) {
    error = file.Write(pieces[i]);
  }
  const SysError closed = file.Close();
  return error != SysError::kNone ? error : closed;
}

// Looks at the old file as CREATE_ALWAYS with FILE_ATTRIBUTE_NORMAL would
// and refuses what it would refuse, before anything is written: a
// directory, a read-only, hidden or system file, a file another process
// holds open, and what is no file on disk ("NUL.log" is the device).
// kFileNotFound where there is no old file.
SysError CheckOldFile(const std::u16string& path, DWORD& attributes) {
  attributes = GetFileAttributesW(Wide(path));
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                     FILE_ATTRIBUTE_SYSTEM))) {
    return SysError::kAccessDenied;
  }
  const HANDLE h = CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  const bool disk = GetFileType(h) == FILE_TYPE_DISK;
  CloseHandle(h);
  return disk ? SysError::kNone : SysError::kAccessDenied;
}

}  // namespace

SysError WriteNewFile(const std::u16string& path, const std::vector<std::string_view>& pieces) {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  const SysError old = CheckOldFile(path, attributes);
  if (old != SysError::kNone && old != SysError::kFileNotFound) return old;
  const bool replacing = old == SysError::kNone;
  // A link stays a link, and the file it leads to is written, as before.
  if (replacing && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return WriteInPlace(path, pieces);

  // The new bytes go into a file of their own beside the old one, which
  // takes the old one's place only once every byte is there: a full disk, a
  // file-size limit or a kill leaves the old file whole.
  const std::u16string fresh = NewFilePath(path);
  const HANDLE h = CreateFileW(Wide(fresh), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const SysError error = LastError();
    if (error == SysError::kSharingViolation) return error;  // another run writes it now
    // The folder takes no file of ours (no right to create one, a name too
    // long): written in place, as where nothing else can be done.
    return WriteInPlace(path, pieces);
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return SysError::kAccessDenied;
  }
  SysError error = WritePieces(h, pieces);
  // On disk before it takes the old file's place, so that a crash of the
  // system does not leave an empty file under the old name.
  if (error == SysError::kNone && !FlushFileBuffers(h)) error = LastError();
  if (!CloseHandle(h) && error == SysError::kNone) error = LastError();
  if (error == SysError::kNone) {
    // ReplaceFileW keeps the old file's attributes, security and creation
    // time. Where it took the old file away without putting the new one in
    // its place, or the old file went meanwhile, the new one is moved there.
    if (replacing && ReplaceFileW(Wide(path), Wide(fresh), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                                  nullptr, nullptr)) {
      return SysError::kNone;
    }
    const DWORD replaceError = GetLastError();
    if (!replacing || replaceError == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
        replaceError == ERROR_FILE_NOT_FOUND) {
      if (MoveFileExW(Wide(fresh), Wide(path),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return SysError::kNone;
      }
      error = LastError();
    } else {
      error = static_cast<SysError>(replaceError);
    }
  }
  DeleteFileW(Wide(fresh));
  return error == SysError::kNone ? SysError::kOther : error;
}

// CREATE_ALWAYS empties the old content at once.
struct OutputFile::Emptying {};

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Ready() const { return true; }

SysError OutputFile::Emptied() { return SysError::kNone; }

SysError OutputFile::Create(const std::u16string& path) {
  Close();
  // No sharing: a second run writing the same file fails instead of mixing
  // its lines into this one's.
  const HANDLE h = CreateFileW(win32::Wide(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win32::LastError();
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return SysError::kAccessDenied;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return SysError::kNone;
}

SysError OutputFile::Write(std::string_view bytes) {
  if (handle_ == -1) return SysError::kInvalidName;
  return win32::WriteAll(reinterpret_cast<HANDLE>(handle_), bytes);
}

SysError OutputFile::Close() {
  if (handle_ == -1) return SysError::kNone;
  const HANDLE h = reinterpret_cast<HANDLE>(handle_);
  handle_ = -1;
  return CloseHandle(h) ? SysError::kNone : win32::LastError();
}

StreamInput::~StreamInput() {
  if (owned_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

SysError StreamInput::Open(const std::u16string& path) {
  // A list is read as the files it names are: by its literal path, so that
  // "aux.lst" is that file and not the serial port, whose read never ends,
  // and only from a file on disk.
  const HANDLE h = CreateFileW(Wide(LiteralPath(path)), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win32::LastError();
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return SysError::kAccessDenied;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  owned_ = true;
  return SysError::kNone;
}

void StreamInput::UseStandardInput() {
  handle_ = reinterpret_cast<std::intptr_t>(GetStdHandle(STD_INPUT_HANDLE));
}

SysError StreamInput::Read(void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  const HANDLE h = reinterpret_cast<HANDLE>(handle_);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return SysError::kFileNotFound;
  const DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
  DWORD n = 0;
  if (!ReadFile(h, buffer, chunk, &n, nullptr)) {
    const DWORD error = GetLastError();
    // A pipe whose writer has gone ends the list.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return SysError::kNone;
    return static_cast<SysError>(error);
  }
  got = n;
  return SysError::kNone;
}

}  // namespace platform
