// Process operations that only the tests of the editor launcher need: the
// environment, executable scripts and the process's own children. Linked
// into the test programs only, never into zscheck itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::testing {

// A variable of the process environment, or nothing when it is unset.
std::optional<std::u16string> EnvironmentValue(const std::u16string& name);
// Sets a variable of the process environment; no value removes it.
bool SetEnvironmentValue(const std::u16string& name, const std::optional<std::u16string>& value);

// Lets the owner run the file as a program (POSIX); true at once on Windows.
bool MakeExecutable(const std::u16string& path);

// True while the process has a child, running or ended and not yet reaped
// (a zombie). Always false on Windows, which has no such thing.
bool HasChildProcesses();

// The session the process belongs to (POSIX), 0 on Windows.
std::int64_t SessionId();

}  // namespace platform::testing
