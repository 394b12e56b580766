// Helpers shared by the Win32 implementation files of the platform layer.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/write_loop.h"

namespace platform::win32 {

// UTF-16 strings are the system's own; only the character type differs.
inline const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

inline SysError LastError() { return static_cast<SysError>(GetLastError()); }

// Sends all of `bytes` to `h` with WriteFile (files.cpp): kNone, or why not;
// a call that takes nothing is kOther where the system names no error.
SysError WriteAll(HANDLE h, std::string_view bytes, WrittenCount counted = WrittenCount::kBytes);

// The volume serial number and file index of a directory, links followed
// (files.cpp); empty when the system cannot tell.
std::optional<DirectoryId> IdentifyDirectory(const std::u16string& path);

// The handle that data for standard output goes to (process.cpp).
HANDLE DataOutputHandle();

}  // namespace platform::win32
