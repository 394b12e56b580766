// POSIX implementation of the process operations of the platform layer.
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "common/exceptions.h"
#include "platform/lossless_utf8.h"
#include "platform/posix/posix_internal.h"

namespace platform {

namespace {

std::vector<std::string> Arguments;
std::uint32_t ErrorMode = 0;
// Standard output as it was before the console was sent to standard error.
int DataOutput = STDOUT_FILENO;
bool OutputClosed = false;

}  // namespace

void InitializeProcess(int argc, char** argv) {
  // A standard stream closed by the caller (`>&-`) would hand its number to
  // the next file opened, and console text could then land in a file being
  // read or in the result log. Such a stream is put on /dev/null instead.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      if (fd == STDOUT_FILENO) OutputClosed = true;
      const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (null >= 0 && null != fd) {
        dup2(null, fd);
        close(null);
      }
    }
  }
  // A closed pipe on standard output must end as a write error that the
  // program reports, not as a silent death by SIGPIPE; a file-size limit
  // reached while writing the result log likewise (EFBIG), not as a death by
  // SIGXFSZ that leaves the terminal without echo.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  Arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
}

ProcessCommandLine CommandLine() {
  ProcessCommandLine line;
  line.arguments.reserve(Arguments.size());
  for (const std::string& argument : Arguments) {
    line.arguments.push_back(DecodeLosslessUtf8(argument));
  }
  return line;
}

std::vector<std::u16string> SystemArguments() { return CommandLine().arguments; }

std::uint32_t SetCriticalErrorMode(std::uint32_t mode) {
  const std::uint32_t previous = ErrorMode;
  ErrorMode = mode;
  return previous;
}

void DivertConsoleToStandardError() {
  const int kept = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (kept < 0) return;
  // Everything that writes to standard output (the console, the terminal's
  // cursor requests) now writes to standard error.
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    close(kept);
    return;
  }
  DataOutput = kept;
}

int posix::DataOutputDescriptor() { return DataOutput; }

bool StandardOutputClosed() { return OutputClosed; }

SysError WriteStandardOutput(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(DataOutput, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return posix::MapErrno(errno);
    if (n == 0) return SysError::kOther;
    done += static_cast<std::size_t>(n);
  }
  return SysError::kNone;
}

std::u16string CurrentDirectory() {
  std::string buffer(512, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return DecodeLosslessUtf8(buffer);
    }
    if (errno != ERANGE) {
      // Without it the scan would start somewhere else entirely.
      throw EOSError(u"Das aktuelle Verzeichnis kann nicht ermittelt werden.");
    }
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

double CpuSeconds(clockid_t clock) {
  struct timespec used = {};
  if (clock_gettime(clock, &used) != 0) return 0;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

}  // namespace

double ProcessCpuSeconds() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

double ThreadCpuSeconds() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

std::u16string ProgramPath() {
  std::string buffer(512, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return u"zscheck";
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      // A program file removed or replaced since the start is reported with
      // this mark; the path it was started from is still the program's.
      constexpr std::string_view kDeleted = " (deleted)";
      if (buffer.size() > kDeleted.size() &&
          std::string_view(buffer).substr(buffer.size() - kDeleted.size()) == kDeleted &&
          access(buffer.c_str(), F_OK) != 0) {
        buffer.resize(buffer.size() - kDeleted.size());
      }
      return DecodeLosslessUtf8(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform
