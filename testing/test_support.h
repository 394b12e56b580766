// Operations that only the tests need, to build fixture trees: kept in the
// platform layer because they reach the system directly. Linked into the
// test programs only, never into zscheck itself.
#pragma once

#include <cstdint>
#include <string>

namespace platform::testing {

// A new empty directory below the system's temporary directory, ending with
// the path delimiter.
std::u16string MakeTempDirectory();
// Removes a directory tree (links are removed, not followed).
void RemoveTree(const std::u16string& path);

bool MakeDirectory(const std::u16string& path);
bool WriteFileBytes(const std::u16string& path, const std::string& bytes);
// A symbolic link at `link` that points at `target` (as given, not resolved).
bool MakeSymlink(const std::u16string& target, const std::u16string& link);
// A second name for an existing file (link, CreateHardLinkW).
bool MakeHardLink(const std::u16string& existing, const std::u16string& link);
// A named pipe; false where the system has none.
bool MakeFifo(const std::u16string& path);
// Sets the current directory of the process.
bool ChangeDirectory(const std::u16string& path);

}  // namespace platform::testing

namespace platform::testing {

// A file that exists but cannot be read while this object lives: held open
// exclusively on Windows, a link to nowhere on POSIX.
class UnreadableFile {
 public:
  explicit UnreadableFile(const std::u16string& path);
  ~UnreadableFile();
  UnreadableFile(const UnreadableFile&) = delete;
  UnreadableFile& operator=(const UnreadableFile&) = delete;
  bool ok() const { return ok_; }

 private:
  [[maybe_unused]] std::intptr_t handle_ = -1;  // Windows: the file held open
  bool ok_ = false;
};

}  // namespace platform::testing
