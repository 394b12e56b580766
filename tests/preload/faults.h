// The one grammar of the fault libraries that the end-to-end tests preload
// (file_faults.cpp, walk_faults.cpp): the faults of a run stand in one
// environment variable, ZSCHECK_FAULTS, as entries separated by ";", each a
// name alone or a name, ":" and its value: "kill_after:100;no_tmpfile",
// "swap:a.txt:/tmp/fifo", "kill_in:fsync:2". Each library documents the
// names it knows.
#pragma once

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace faults {

// The value of the fault `name`: "" where it stands alone, nothing where it
// is not asked for.
inline std::optional<std::string> Value(const char* name) {
  const char* all = std::getenv("ZSCHECK_FAULTS");
  if (all == nullptr) return std::nullopt;
  const std::size_t length = std::strlen(name);
  for (const char* entry = all; *entry != '\0';) {
    const char* end = std::strchr(entry, ';');
    if (end == nullptr) end = entry + std::strlen(entry);
    if (static_cast<std::size_t>(end - entry) >= length && std::strncmp(entry, name, length) == 0) {
      if (entry + length == end) return std::string();
      if (entry[length] == ':') return std::string(entry + length + 1, end);
    }
    entry = *end == ';' ? end + 1 : end;
  }
  return std::nullopt;
}

// The value of the fault `name` as a number: 1 where it stands alone, -1
// where it is not asked for.
inline long Number(const char* name) {
  const std::optional<std::string> value = Value(name);
  if (!value) return -1;
  return value->empty() ? 1 : std::atol(value->c_str());
}

}  // namespace faults
