// Writing bytes through a system call that may take fewer than it is given.
// Portable logic, so that both targets test it; every Win32 write (console,
// files, standard output) goes through it.
//
// Error contract: WriteInFull answers false when a call fails or takes
// nothing; it raises nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace platform {

// One write call of the system (WriteFile): hands over `size` bytes and
// reports the count the system gave back; false when the call failed.
using WriteCall = std::function<bool(const char* bytes, std::size_t size, std::size_t& written)>;

// What that count means. A file or pipe counts the bytes it took, and a short
// count leaves the rest to send. The Windows 7 console in code page 65001
// counts the characters it wrote instead, fewer than the bytes of UTF-8
// text, although it took every byte; so a console's count is never taken as
// bytes still to send.
enum class WrittenCount { kBytes, kNotBytes };

// Sends all of `bytes` through `write`, in pieces the call can take. With
// kBytes a short count sends the rest again; with kNotBytes each piece goes
// out once. False when a call fails or takes no byte at all (kBytes).
bool WriteInFull(std::string_view bytes, WrittenCount counted, const WriteCall& write);

}  // namespace platform
