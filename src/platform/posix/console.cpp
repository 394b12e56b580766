// POSIX implementation of the console operations of the platform layer: a
// terminal (or whatever standard output was redirected to) in place of the
// Win32 console.
#include <unistd.h>

#include <cerrno>

#include "common/exceptions.h"
#include "platform/platform.h"

namespace platform {

void WriteStandardOutput(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(u"Die Ausgabe kann nicht geschrieben werden.");
    }
    done += static_cast<std::size_t>(n);
  }
}

std::uint32_t ConsoleOutputCodePage() { return AnsiCodePage(); }

void DefaultBeep() {
  if (isatty(STDOUT_FILENO)) {
    const char bell = '\a';
    (void)!write(STDOUT_FILENO, &bell, 1);
  }
}

}  // namespace platform
