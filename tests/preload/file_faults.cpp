// Preloaded into zscheck by the end-to-end tests (LD_PRELOAD, Linux only) to
// make writes to regular files fail, pause or be cut off by a kill, as the
// system or a user would do it. Writes to terminals and pipes (the console)
// pass untouched. The faults stand in ZSCHECK_FAULTS (faults.h):
//
//   kill_after:N        once N bytes in all have reached regular files, the
//                       process sends itself SIGKILL inside that write (0:
//                       before the first byte); should the signal be held,
//                       the write returns those bytes
//   kill_signal:S       the signal to send instead of SIGKILL
//   write_pause_ms:M    each write to a regular file writes half of its
//                       bytes, sleeps M ms and returns that half
//   write_errno:E       writes to regular files fail with errno E
//   close_errno:E       closing a regular file open for writing closes it and
//                       then fails with errno E
//   no_tmpfile          opening an unnamed file (O_TMPFILE) fails with
//                       EOPNOTSUPP, as on a file system without them
//   no_link             linkat() fails with ENOENT, as without /proc
//   write_fault:F       a write to a regular file faults: "null" stores
//                       through a null pointer, "stack" recurses until the
//                       stack overflows
//   input_errno:E       reads of standard input fail with errno E once
//   input_after:N       N bytes (0 without it) came
//   truncate_pause_ms:M emptying a file (ftruncate) first sleeps M ms
//
// The steps of replacing a file, each by the call that makes it (write and
// close count on regular files only, openat only with O_TMPFILE or O_CREAT):
// openat, write, fchown, fsetxattr, fremovexattr, fchmod, fsync, linkat,
// close, renameat; and ftruncate, which empties an output file.
//
//   kill_in:C[:N]       the N-th call of C (default the first) sends the
//                       process the signal of kill_signal (default SIGKILL)
//                       before it is made
//   fail_in:C:E         every call of C fails with errno E, made not
//   change_in:C:P       the first call of C first appends a byte to the file
//                       at path P, as another program would
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "faults.h"

namespace {

using faults::Number;

bool IsRegularFile(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

long Written = 0;

// "C" or "C:rest" of a fault names the call `call`; `rest` gets what
// follows.
bool NamesCall(const char* fault, const char* call, std::string& rest) {
  const std::optional<std::string> value = faults::Value(fault);
  if (!value) return false;
  const std::size_t length = std::strlen(call);
  if (value->compare(0, length, call) != 0 || (value->size() > length && (*value)[length] != ':')) {
    return false;
  }
  rest = value->size() > length ? value->substr(length + 1) : std::string();
  return true;
}

// The faults of the steps of a replacement, at the start of each call. The
// calls are few, so their counts are kept by name in a small table.
bool FailStep(const char* call) {
  static struct {
    const char* call;
    long count;
  } counts[16];
  long count = 0;
  for (auto& entry : counts) {
    if (entry.call == nullptr) entry.call = call;
    if (std::strcmp(entry.call, call) == 0) {
      count = ++entry.count;
      break;
    }
  }
  std::string rest;
  if (NamesCall("change_in", call, rest) && count == 1 && !rest.empty()) {
    using OpenAt = int (*)(int, const char*, int, ...);
    using Write = ssize_t (*)(int, const void*, size_t);
    using Close = int (*)(int);
    static const OpenAt realOpen = Next<OpenAt>("openat");
    static const Write realWrite = Next<Write>("write");
    static const Close realClose = Next<Close>("close");
    const int fd = realOpen(AT_FDCWD, rest.c_str(), O_WRONLY | O_APPEND);
    if (fd >= 0) {
      static_cast<void>(realWrite(fd, "x", 1));
      realClose(fd);
    }
  }
  if (NamesCall("kill_in", call, rest) && count == (!rest.empty() ? std::atol(rest.c_str()) : 1)) {
    const long number = Number("kill_signal");
    kill(getpid(), number > 0 ? static_cast<int>(number) : SIGKILL);
  }
  if (NamesCall("fail_in", call, rest) && std::atol(rest.c_str()) > 0) {
    errno = static_cast<int>(std::atol(rest.c_str()));
    return true;
  }
  return false;
}

// Each level keeps a page of its own alive, so that no compiler turns the
// recursion into a loop; no stack is deep enough for the bound.
int Overflow(volatile char* previous, long depth) {
  volatile char page[4096];
  page[0] = previous != nullptr ? previous[0] : 1;
  if (depth > (1L << 40)) return page[0];
  return Overflow(page, depth + 1) + page[100];
}

void Fault() {
  const std::optional<std::string> fault = faults::Value("write_fault");
  if (!fault) return;
  const char* how = fault->c_str();
  // Through a variable, so that the compiler cannot put a trap of its own
  // in place of the store.
  volatile int* volatile nowhere = nullptr;
  if (std::strcmp(how, "null") == 0) *nowhere = 1;
  if (std::strcmp(how, "stack") == 0) Overflow(nullptr, 0);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write real = Next<Write>("write");
  if (count == 0 || !IsRegularFile(fd)) return real(fd, buffer, count);
  Fault();
  if (FailStep("write")) return -1;
  const long fail = Number("write_errno");
  if (fail > 0) {
    errno = static_cast<int>(fail);
    return -1;
  }
  static bool killed = false;
  const long killAfter = Number("kill_after");
  if (killAfter >= 0 && !killed && Written + static_cast<long>(count) >= killAfter) {
    killed = true;
    const size_t part = static_cast<size_t>(killAfter - Written);
    const ssize_t n = killAfter > Written ? real(fd, buffer, part) : 0;
    if (n > 0) Written += n;
    const long number = Number("kill_signal");
    kill(getpid(), number > 0 ? static_cast<int>(number) : SIGKILL);
    if (n > 0) return n;
  }
  const long pause = Number("write_pause_ms");
  if (pause > 0) {
    const size_t half = count > 1 ? count / 2 : count;
    const ssize_t n = real(fd, buffer, half);
    const struct timespec wait = {pause / 1000, (pause % 1000) * 1000000};
    nanosleep(&wait, nullptr);
    if (n > 0) Written += n;
    return n;
  }
  const ssize_t n = real(fd, buffer, count);
  if (n > 0) Written += n;
  return n;
}

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const Read real = Next<Read>("read");
  const long fail = Number("input_errno");
  if (fd != STDIN_FILENO || fail <= 0) return real(fd, buffer, count);
  static long taken = 0;
  const long after = Number("input_after");
  if (taken >= after) {
    errno = static_cast<int>(fail);
    return -1;
  }
  const ssize_t n = real(fd, buffer, std::min(count, static_cast<size_t>(after - taken)));
  if (n > 0) taken += n;
  return n;
}

extern "C" int close(int fd) {
  using Close = int (*)(int);
  static const Close real = Next<Close>("close");
  const long fail = Number("close_errno");
  const bool writing = IsRegularFile(fd) && (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
  if (writing && FailStep("close")) {
    const int cause = errno;
    real(fd);
    errno = cause;
    return -1;
  }
  if (fail <= 0 || !writing) return real(fd);
  real(fd);
  errno = static_cast<int>(fail);
  return -1;
}

extern "C" int openat(int directory, const char* path, int flags, ...) {
  using OpenAt = int (*)(int, const char*, int, ...);
  static const OpenAt real = Next<OpenAt>("openat");
  int mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, int);
    va_end(arguments);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE && Number("no_tmpfile") > 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if (((flags & O_TMPFILE) == O_TMPFILE || (flags & O_CREAT) != 0) && FailStep("openat")) return -1;
  return real(directory, path, flags, mode);
}

extern "C" int linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
                      int flags) {
  using LinkAt = int (*)(int, const char*, int, const char*, int);
  static const LinkAt real = Next<LinkAt>("linkat");
  if (Number("no_link") > 0) {
    errno = ENOENT;
    return -1;
  }
  if (FailStep("linkat")) return -1;
  return real(fromDirectory, from, toDirectory, to, flags);
}

extern "C" int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
  using RenameAt = int (*)(int, const char*, int, const char*);
  static const RenameAt real = Next<RenameAt>("renameat");
  if (FailStep("renameat")) return -1;
  return real(fromDirectory, from, toDirectory, to);
}

extern "C" int ftruncate(int fd, off_t length) {
  using Ftruncate = int (*)(int, off_t);
  static const Ftruncate real = Next<Ftruncate>("ftruncate");
  const long pause = Number("truncate_pause_ms");
  if (pause > 0) {
    const timespec wait{pause / 1000, pause % 1000 * 1000000L};
    nanosleep(&wait, nullptr);
  }
  if (FailStep("ftruncate")) return -1;
  return real(fd, length);
}

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const Fsync real = Next<Fsync>("fsync");
  if (FailStep("fsync")) return -1;
  return real(fd);
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) {
  using Fchown = int (*)(int, uid_t, gid_t);
  static const Fchown real = Next<Fchown>("fchown");
  if (FailStep("fchown")) return -1;
  return real(fd, owner, group);
}

extern "C" int fchmod(int fd, mode_t mode) {
  using Fchmod = int (*)(int, mode_t);
  static const Fchmod real = Next<Fchmod>("fchmod");
  if (FailStep("fchmod")) return -1;
  return real(fd, mode);
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  using Fsetxattr = int (*)(int, const char*, const void*, size_t, int);
  static const Fsetxattr real = Next<Fsetxattr>("fsetxattr");
  if (FailStep("fsetxattr")) return -1;
  return real(fd, name, value, size, flags);
}

extern "C" int fremovexattr(int fd, const char* name) {
  using Fremovexattr = int (*)(int, const char*);
  static const Fremovexattr real = Next<Fremovexattr>("fremovexattr");
  if (FailStep("fremovexattr")) return -1;
  return real(fd, name);
}
