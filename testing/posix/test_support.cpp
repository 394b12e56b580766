// POSIX implementation of the test-only operations.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/lossless_utf8.h"
#include "testing/test_support.h"

namespace platform::testing {

static std::string Native(const std::u16string& path) { return EncodeLosslessUtf8(path); }

std::u16string MakeTempDirectory() {
  const char* base = std::getenv("TMPDIR");
  // An unset and an empty TMPDIR both lead to /tmp. mkdtemp overwrites the six X in place, so the
  // text must be writable and holds the real name afterwards.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zscheck-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return u"";
  return DecodeLosslessUtf8(pattern) + u"/";
}

void RemoveTree(const std::u16string& path) {
  std::string native = Native(path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  // FTW_DEPTH reports a directory after its contents, so that it is empty when remove reaches it;
  // FTW_PHYS reports links themselves.
  nftw(native.c_str(),
       [](const char* p, const struct stat*, int, struct FTW*) {
         chmod(p, 0700);
         // Zero either way, since any other value ends the walk: an entry that cannot be removed
         // is left and the rest still goes.
         return remove(p) == 0 ? 0 : 0;
       },
       64, FTW_DEPTH | FTW_PHYS);
}

bool MakeDirectory(const std::u16string& path) { return mkdir(Native(path).c_str(), 0755) == 0; }

bool WriteFileBytes(const std::u16string& path, const std::string& bytes) {
  const int fd = open(Native(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked; the loop then goes on behind those already written.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only on closing, so this result counts too.
  return close(fd) == 0;
}

bool MakeSymlink(const std::u16string& target, const std::u16string& link) {
  return symlink(Native(target).c_str(), Native(link).c_str()) == 0;
}

bool MakeHardLink(const std::u16string& existing, const std::u16string& link) {
  return ::link(Native(existing).c_str(), Native(link).c_str()) == 0;
}

bool MakeFifo(const std::u16string& path) { return mkfifo(Native(path).c_str(), 0644) == 0; }

bool ChangeDirectory(const std::u16string& path) { return chdir(Native(path).c_str()) == 0; }

}  // namespace platform::testing

namespace platform::testing {

UnreadableFile::UnreadableFile(const std::u16string& path) {
  // Opening the link fails because its target does not exist. ok_ stays false when the path is
  // already taken.
  ok_ = symlink("/nonexistent/zscheck-test-target", Native(path).c_str()) == 0;
}

UnreadableFile::~UnreadableFile() = default;

}  // namespace platform::testing
