// Win32 implementation of the test-only operations.
#include <vector>

#include "testing/test_support.h"
#include "platform/win32/win32_internal.h"

namespace platform::testing {

using win32::Wide;

std::u16string MakeTempDirectory() {
  wchar_t base[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, base);
  std::u16string root = win32::FromWide(base, n);
  // The counter alone makes the next name differ when one is taken within the same tick; any other
  // error ends the search with the empty string.
  for (unsigned i = 0;; ++i) {
    std::u16string candidate = root + u"zscheck-test-";
    for (char c : std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()) +
                      "-" + std::to_string(i)) {
      // Digits and hyphens are ASCII, so widening each char gives the same character in UTF-16.
      candidate.push_back(static_cast<char16_t>(c));
    }
    if (CreateDirectoryW(Wide(candidate), nullptr)) return candidate + u"\\";
    if (GetLastError() != ERROR_ALREADY_EXISTS) return u"";
  }
}

void RemoveTree(const std::u16string& path) {
  std::u16string dir = path;
  if (!dir.empty() && dir.back() == u'\\') dir.pop_back();
  WIN32_FIND_DATAW data;
  const HANDLE h = FindFirstFileW(Wide(dir + u"\\*"), &data);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string name = win32::FromWide(data.cFileName, wcslen(data.cFileName));
      if (name == u"." || name == u"..") continue;
      const std::u16string child = dir + u"\\" + name;
      // By the literal path, so that "NUL.txt" is the file and not the device.
      const std::u16string literal = LiteralPath(child);
      // A read-only file would refuse deletion. The attributes tested next are those the search
      // has read, so this change does not affect them.
      SetFileAttributesW(Wide(literal), FILE_ATTRIBUTE_NORMAL);
      // A directory link or junction carries both flags and is not entered. DeleteFileW refuses
      // it, and RemoveDirectoryW then takes away the link while its target stays.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(child);
      } else if (!DeleteFileW(Wide(literal))) {
        RemoveDirectoryW(Wide(literal));
      }
    } while (FindNextFileW(h, &data));
    // An open search handle would keep the directory from being removed below.
    FindClose(h);
  }
  RemoveDirectoryW(Wide(dir));
}

bool MakeDirectory(const std::u16string& path) { return CreateDirectoryW(Wide(path), nullptr); }

bool WriteFileBytes(const std::u16string& path, const std::string& bytes) {
  const HANDLE h = CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // Empty content needs no write, as CREATE_ALWAYS has already left an empty file.
  const bool ok = bytes.empty() ||
                  (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                   written == bytes.size());
  CloseHandle(h);
  return ok;
}

bool MakeSymlink(const std::u16string& target, const std::u16string& link) {
  // Windows takes the new link first, then the target. Flags of 0 make a file link, and the call
  // fails where the process may not create symbolic links.
  return CreateSymbolicLinkW(Wide(link), Wide(target), 0) != 0;
}

bool MakeHardLink(const std::u16string& existing, const std::u16string& link) {
  return CreateHardLinkW(Wide(link), Wide(existing), nullptr) != 0;
}

bool MakeFifo(const std::u16string&) { return false; }

bool ChangeDirectory(const std::u16string& path) { return SetCurrentDirectoryW(Wide(path)); }

}  // namespace platform::testing

namespace platform::testing {

UnreadableFile::UnreadableFile(const std::u16string& path) {
  // The share mode of 0 makes other attempts to open the file fail while this handle is open.
  // CREATE_ALWAYS empties a file that is already there.
  const HANDLE h = CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ok_ = h != INVALID_HANDLE_VALUE;
  if (ok_) handle_ = reinterpret_cast<std::intptr_t>(h);
}

// Until this has run the file cannot be deleted either, so the object must go before RemoveTree
// clears its directory.
UnreadableFile::~UnreadableFile() {
  if (ok_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace platform::testing
