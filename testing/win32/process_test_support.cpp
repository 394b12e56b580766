// Win32 implementation of the test-only process operations.
#include <vector>

#include "testing/process_test_support.h"
#include "platform/win32/win32_internal.h"

namespace platform::testing {

std::optional<std::u16string> EnvironmentValue(const std::u16string& name) {
  std::vector<wchar_t> buffer(256);
  for (;;) {
    // A result of 0 stands for an unset variable as well as for an empty value. Only the last
    // error tells them apart, so an old one must be cleared first.
    SetLastError(ERROR_SUCCESS);
    const DWORD n =
        GetEnvironmentVariableW(win32::Wide(name), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return u"";
    }
    // On success n leaves out the closing NUL, otherwise it is the size needed with it: 300
    // characters give 301, and the second pass returns 300.
    if (n < buffer.size()) return win32::FromWide(buffer.data(), n);
    buffer.resize(n);
  }
}

bool SetEnvironmentValue(const std::u16string& name, const std::optional<std::u16string>& value) {
  return SetEnvironmentVariableW(win32::Wide(name), value ? win32::Wide(*value) : nullptr);
}

bool MakeExecutable(const std::u16string&) { return true; }

bool HasChildProcesses() { return false; }

std::int64_t SessionId() { return 0; }

}  // namespace platform::testing
