// Finding the file to classify: the checks on its path before it is opened
// and streamed (classify.h), which reads the content a chunk at a time
// rather than whole. The existence test itself is the platform's
// (platform::IsExistingFile, files.h), which the editor launcher shares.
//
// Error contract: the checks answer a truth value and have no other effect.
// Nothing here writes to the console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The checks that come before the file is opened: Win32 path syntax, the
// full path and the containing directory (on Windows only), the file's
// existence.
bool PassesPathChecks(const std::u16string& path);

// The first of those checks, on the path text alone: Win32 path syntax and
// the full path (on POSIX only that the path is not empty and holds no NUL).
bool PassesSyntaxChecks(const std::u16string& path);
