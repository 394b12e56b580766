// Helpers shared by the POSIX implementation files of the platform layer.
// Valid on Linux with glibc; nothing here is Windows-aware.
#pragma once

#include <string>

#include "platform/platform.h"

namespace platform::posix {

// The bytes of a name for the system. False for a name holding U+0000, which
// the system would silently cut short at that point.
bool NativePath(const std::u16string& path, std::string& native);

// errno as one of our error values.
SysError MapErrno(int error);

}  // namespace platform::posix
