// POSIX: finding and starting child processes (child_process.h).
//
// Valid on Linux with glibc. Between fork and exec the child makes only
// async-signal-safe calls, so that a lock held by another thread at the fork
// cannot stop it.
#include "platform/posix/child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/posix_internal.h"

namespace platform::posix {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

[[noreturn]] void FailInChild(int errorPipe, int error) {
  if (errorPipe >= 0) {
    ssize_t ignored = write(errorPipe, &error, sizeof error);
    (void)ignored;
  }
  _exit(127);
}

// Runs in the child after fork. Standard streams go to /dev/null: an editor
// must not write into the console, nor read the keys meant for it. SIGPIPE,
// which this program ignores, is set back to its default, as an ignored
// signal would stay ignored across exec. A failure to start is written to
// errorPipe (when there is one) as the errno value.
[[noreturn]] void ExecInChild(const ChildPlan& plan, int errorPipe) {
  if (errorPipe >= 0 && errorPipe <= 2) errorPipe = fcntl(errorPipe, F_DUPFD_CLOEXEC, 3);
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    if (null > 2) close(null);
  }
  sigaction(SIGPIPE, &plan.defaultAction, nullptr);
  if (!plan.directory.empty() && chdir(plan.directory.c_str()) != 0) {
    FailInChild(errorPipe, errno);
  }
  execv(plan.program.c_str(), plan.argv.data());
  FailInChild(errorPipe, errno);
}

pid_t WaitForChild(pid_t pid, int& status) {
  for (;;) {
    const pid_t got = waitpid(pid, &status, 0);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

// The program runs in the directory it has just scanned, so an empty entry
// of PATH (the current directory to a shell) is skipped: a file placed there
// must not be started.
std::string FindOnPath(const std::string& program) {
  std::string path;
  if (const char* value = std::getenv("PATH")) {
    path = value;
  } else {
    const std::size_t n = confstr(_CS_PATH, nullptr, 0);
    path.assign(n, '\0');
    if (n > 0) confstr(_CS_PATH, path.data(), n);
    path.resize(path.find('\0') == std::string::npos ? path.size() : path.find('\0'));
  }
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find(':', pos);
    if (end == std::string::npos) end = path.size();
    if (end > pos) {
      std::string candidate = path.substr(pos, end - pos);
      if (candidate.back() != '/') candidate += '/';
      candidate += program;
      if (IsExecutableFile(candidate)) return candidate;
    }
    pos = end + 1;
  }
  return "";
}

void ChildPlan::Prepare() {
  argv.clear();
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
}

// The child forks once more and ends at once, so the program proper belongs
// to no one here (init adopts it) and never lingers as a zombie. It runs in a
// session of its own, so closing our terminal does not end it.
void SpawnDetached(ChildPlan plan) {
  plan.Prepare();
  const pid_t first = fork();
  if (first < 0) return;
  if (first == 0) {
    setsid();
    const pid_t second = fork();
    if (second != 0) _exit(second < 0 ? 1 : 0);
    ExecInChild(plan, -1);
  }
  int status = 0;
  WaitForChild(first, status);
}

// A failure to start comes back through a pipe that exec closes, so it is
// reported here as CreateProcessW would report it instead of as an exit
// code.
bool SpawnChild(ChildPlan plan, pid_t& pid, std::uint32_t& error) {
  plan.Prepare();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = static_cast<std::uint32_t>(MapErrno(errno));
    return false;
  }
  pid = fork();
  if (pid < 0) {
    error = static_cast<std::uint32_t>(MapErrno(errno));
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    ExecInChild(plan, fds[1]);
  }
  close(fds[1]);
  int childError = 0;
  ssize_t got;
  do {
    got = read(fds[0], &childError, sizeof childError);
  } while (got < 0 && errno == EINTR);
  close(fds[0]);
  if (got == static_cast<ssize_t>(sizeof childError)) {
    int status = 0;
    WaitForChild(pid, status);
    error = static_cast<std::uint32_t>(MapErrno(childError));
    return false;
  }
  return true;
}

std::uint32_t ExitCodeOf(int status) {
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return 1;
}

}  // namespace platform::posix
