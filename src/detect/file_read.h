// Finding and reading the file to classify: the checks on its path, and
// its whole content. The existence test itself is the platform's
// (platform::IsExistingFile, files.h), which the editor launcher shares.
//
// Error contract: the checks answer a truth value and have no other effect.
// TryReadFileBytes reports every failure (a check, the opening, the
// reading, a size of 2 GiB or more) as false; ReadFileBytes raises
// EInOutError instead. Nothing here writes to the console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The whole content of the file after the path checks, in a buffer of the
// file's size. Fails for files of 2^31 bytes or more (which the
// classification streams instead of holding), and for a file that
// became shorter while it was read; bytes added after its size was taken are
// not read.
bool TryReadFileBytes(const std::u16string& path, std::vector<std::uint8_t>& content);
std::vector<std::uint8_t> ReadFileBytes(const std::u16string& path);

// The checks that come before the file is opened: Win32 path syntax, the
// full path and the containing directory (on Windows only), the file's
// existence.
bool PassesPathChecks(const std::u16string& path);

// The first of those checks, on the path text alone: Win32 path syntax and
// the full path (on POSIX only that the path is not empty and holds no NUL).
bool PassesSyntaxChecks(const std::u16string& path);
