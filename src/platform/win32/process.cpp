// Win32 implementation of the process operations of the platform layer.
#include <cstdint>
#include <cwchar>
#include <vector>

#include "common/exceptions.h"
#include "platform/win32/win32_internal.h"

#include <shellapi.h>

namespace platform {

void InitializeProcess(int, char**) {}

namespace {

// Standard output as it was before the console was sent to standard error.
HANDLE DataOutput = nullptr;

}  // namespace

// A console reads its keys through its own input records, whatever a list
// on standard input would need.
void KeepStandardInputAsData() {}

void DivertConsoleToStandardError() {
  DataOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
}

HANDLE win32::DataOutputHandle() {
  return DataOutput != nullptr ? DataOutput : GetStdHandle(STD_OUTPUT_HANDLE);
}

bool StandardOutputClosed() {
  const HANDLE h = win32::DataOutputHandle();
  return h == nullptr || h == INVALID_HANDLE_VALUE;
}

SysError WriteStandardOutput(std::string_view bytes) {
  return win32::WriteAll(win32::DataOutputHandle(), bytes);
}

std::vector<std::u16string> SystemArguments() {
  std::vector<std::u16string> arguments;
  int count = 0;
  LPWSTR* vector = CommandLineToArgvW(GetCommandLineW(), &count);
  if (vector == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win32::FromWide(vector[i], wcslen(vector[i])));
  LocalFree(vector);
  return arguments;
}

// The C runtime's argv is not used: its rules for backslashes before quotes
// differ from those the program cuts its arguments by.
ProcessCommandLine CommandLine() {
  ProcessCommandLine line;
  const wchar_t* text = GetCommandLineW();
  line.text = text != nullptr ? win32::FromWide(text, wcslen(text)) : std::u16string();
  return line;
}

std::uint32_t SetCriticalErrorMode(std::uint32_t mode) { return SetErrorMode(mode); }

void DefaultBeep() { MessageBeep(MB_OK); }

std::u16string CurrentDirectory() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) throw EOSError(u"Das aktuelle Verzeichnis kann nicht ermittelt werden.");
    if (n < buffer.size()) return win32::FromWide(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

namespace {

double Seconds(const FILETIME& t) {
  return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                             t.dwLowDateTime) / 1e7;
}

}  // namespace

double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  return Seconds(kernel) + Seconds(user);
}

double ThreadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  return Seconds(kernel) + Seconds(user);
}

std::u16string ProgramPath() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n < buffer.size()) return win32::FromWide(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform
