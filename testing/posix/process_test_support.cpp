// POSIX implementation of the test-only process operations.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/lossless_utf8.h"
#include "testing/process_test_support.h"

namespace platform::testing {

std::optional<std::u16string> EnvironmentValue(const std::u16string& name) {
  const char* value = std::getenv(EncodeLosslessUtf8(name).c_str());
  if (value == nullptr) return std::nullopt;
  return DecodeLosslessUtf8(value);
}

bool SetEnvironmentValue(const std::u16string& name, const std::optional<std::u16string>& value) {
  const std::string native = EncodeLosslessUtf8(name);
  if (!value) return unsetenv(native.c_str()) == 0;
  return setenv(native.c_str(), EncodeLosslessUtf8(*value).c_str(), 1) == 0;
}

bool MakeExecutable(const std::u16string& path) {
  return chmod(EncodeLosslessUtf8(path).c_str(), 0700) == 0;
}

bool HasChildProcesses() {
  siginfo_t info{};
  // WNOWAIT leaves an ended child as it is; ECHILD means there is none.
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

std::int64_t SessionId() { return getsid(0); }

}  // namespace platform::testing
