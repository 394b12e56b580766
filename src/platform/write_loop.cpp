// Sending a buffer through a system write call that may take only part of it
// at a time. Portable logic with no system calls: every Win32 write goes
// through it, and the tests of both targets drive it with scripted calls.
#include <algorithm>

#include "platform/write_loop.h"

namespace platform {

namespace {

// WriteFile takes a 32-bit count; pieces of a quarter of that range stay far
// below it.
constexpr std::size_t kLargestPiece = std::size_t{1} << 30;

}  // namespace

bool WriteInFull(std::string_view bytes, WrittenCount counted, const WriteCall& write) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t piece = std::min(bytes.size() - done, kLargestPiece);
    std::size_t written = 0;
    if (!write(bytes.data() + done, piece, written)) return false;
    if (counted == WrittenCount::kNotBytes) {
      // The count says nothing about the bytes that are still to go: the
      // piece is out once the call succeeded, and sending "the rest" again
      // would repeat text.
      done += piece;
    } else {
      if (written == 0) return false;  // the system takes nothing more
      done += std::min(written, piece);
    }
  }
  return true;
}

}  // namespace platform
