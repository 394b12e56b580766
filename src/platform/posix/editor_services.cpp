// POSIX implementation of the editor services.
//
// Valid on any POSIX system with fork and execv; assumes a desktop that
// provides xdg-open (freedesktop.org's xdg-utils), and works without one.
// There is no window system, registry or WOW64 to ask here: no window is
// ever found, the registry holds no values and the WOW64 query answers false.
//
// The launcher hands over its operands quoted for a Windows command line (a
// text with a blank in double quotes, inner quotes doubled). That quoting is
// undone here and every program gets a plain argument vector through execv,
// never a shell, so no file name can smuggle in a command.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/lossless_utf8.h"
#include "platform/posix/posix_internal.h"

namespace platform {

namespace {

// FindExecutableW's answer when no program is registered (SE_ERR_NOASSOC),
// and a value of success (any value from 32 up).
constexpr std::uint32_t kNoAssociation = 31;
constexpr std::uint32_t kFound = 42;

// ---------------------------------------------------------------------------
// Undoing the Windows quoting
// ---------------------------------------------------------------------------

// Reads a quoted operand starting at text[pos] == '"': doubled quotes stand
// for one, a single quote ends it, and a blank or the end must follow. True
// with the text inside and `pos` after the closing quote.
bool ReadQuoted(std::u16string_view text, std::size_t& pos, std::u16string& inside) {
  inside.clear();
  std::size_t i = pos + 1;
  for (;;) {
    if (i >= text.size()) return false;
    if (text[i] == u'"') {
      if (i + 1 < text.size() && text[i + 1] == u'"') {
        inside += u'"';
        i += 2;
        continue;
      }
      if (i + 1 < text.size() && text[i + 1] != u' ') return false;
      pos = i + 1;
      return true;
    }
    inside += text[i++];
  }
}

// The operand at text[pos], up to the next blank that is not inside its
// quotes. Quotes are taken away only where the launcher can have put them:
// around a text that holds a blank. A name without a blank passes as it is,
// quotes and all.
std::u16string ReadOperand(std::u16string_view text, std::size_t& pos) {
  if (text[pos] == u'"') {
    std::size_t after = pos;
    std::u16string inside;
    if (ReadQuoted(text, after, inside) && inside.find(u' ') != std::u16string::npos) {
      pos = after;
      return inside;
    }
  }
  std::size_t end = text.find(u' ', pos);
  if (end == std::u16string_view::npos) end = text.size();
  std::u16string bare(text.substr(pos, end - pos));
  pos = end;
  return bare;
}

// One whole operand, unquoted.
std::u16string Unquote(const std::u16string& operand) {
  if (operand.empty()) return operand;
  std::size_t pos = 0;
  std::u16string text = ReadOperand(operand, pos);
  return pos == operand.size() ? text : operand;
}

// A command line split into its operands; runs of blanks separate them.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> words;
  std::size_t pos = 0;
  for (;;) {
    while (pos < line.size() && line[pos] == u' ') ++pos;
    if (pos == line.size()) return words;
    words.push_back(ReadOperand(line, pos));
  }
}

// A document name for a program's argument list. A relative name that
// begins with "-" would be read as an option (xdg-open refuses it), so it
// gets "./" in front, which names the same file.
std::string DocumentArgument(const std::u16string& name) {
  std::string native = EncodeLosslessUtf8(name);
  if (!native.empty() && native[0] == '-') native.insert(0, "./");
  return native;
}

// ---------------------------------------------------------------------------
// Finding and starting programs
// ---------------------------------------------------------------------------

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program found first in a directory of PATH (the system's default path
// when PATH is unset), or empty. Empty entries, which the shell reads as the
// current directory, are skipped: the program runs in the directory it has
// just scanned, and a file placed there must not be started.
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

// Everything the child needs, prepared before fork so that the child itself
// only makes async-signal-safe calls.
struct ChildPlan {
  std::string program;
  std::vector<std::string> arguments;  // argv[0] first
  std::string directory;               // empty: stay where we are
  std::vector<char*> argv;
  struct sigaction defaultAction {};

  void Prepare() {
    argv.clear();
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
  }
};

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

// Starts the program and lets it go: the child forks once more and ends at
// once, so the program proper belongs to no one here (init adopts it) and
// never lingers as a zombie. It runs in a session of its own, so closing our
// terminal does not end it.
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

// Starts the program as our own child, to be waited for. A failure to start
// comes back through a pipe that exec closes, so it is reported here as
// CreateProcessW would report it instead of as an exit code.
bool SpawnChild(ChildPlan plan, pid_t& pid, std::uint32_t& error) {
  plan.Prepare();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = static_cast<std::uint32_t>(posix::MapErrno(errno));
    return false;
  }
  pid = fork();
  if (pid < 0) {
    error = static_cast<std::uint32_t>(posix::MapErrno(errno));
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
    error = static_cast<std::uint32_t>(posix::MapErrno(childError));
    return false;
  }
  return true;
}

// A child's end as a Windows exit code; one ended by a signal counts as
// 128 plus the signal's number, as the shell reports it.
std::uint32_t ExitCodeOf(int status) {
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return 1;
}

class PosixEditorServices : public EditorServices {
 public:
  std::u16string EnvironmentVariable(const std::u16string& name) override {
    const std::string native = EncodeLosslessUtf8(name);
    const char* value = std::getenv(native.c_str());
    return value != nullptr ? DecodeLosslessUtf8(value) : std::u16string();
  }

  WindowHandle FindWindowByTitle(const std::u16string&) override { return kNoWindow; }
  bool IsIconic(WindowHandle) override { return false; }
  void ShowWindow(WindowHandle, int) override {}
  WindowHandle ForegroundWindow() override { return kNoWindow; }
  std::uint32_t WindowThread(WindowHandle) override { return 0; }
  bool AttachThreadInput(std::uint32_t, std::uint32_t, bool) override { return false; }
  void BringWindowToTop(WindowHandle) override {}
  void SetForegroundWindow(WindowHandle) override {}
  std::uint32_t ForegroundLockTimeout() override { return 0; }
  void SetForegroundLockTimeout(std::uint32_t) override {}
  // No Windows at all: neither family, so no foreground lock to get round.
  OsVersion Version() override { return OsVersion{}; }

  void Sleep(std::uint32_t milliseconds) override {
    struct timespec rest;
    rest.tv_sec = static_cast<time_t>(milliseconds / 1000);
    rest.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
  }

  std::uint32_t TickCount() override {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);  // wraps as GetTickCount does
  }

  void ShellExecuteFile(const std::u16string& verb, const std::u16string& file,
                        const std::u16string& parameters, int) override {
    if (verb != u"open") return;  // the only verb the launcher uses
    ChildPlan plan;
    if (parameters.empty()) {
      plan.program = FindOnPath("xdg-open");
      if (plan.program.empty()) return;
      plan.arguments = {plan.program, DocumentArgument(Unquote(file))};
    } else {
      plan.program = EncodeLosslessUtf8(Unquote(file));
      plan.arguments = {plan.program, DocumentArgument(Unquote(parameters))};
    }
    SpawnDetached(std::move(plan));
  }

  std::uint32_t FindExecutableFor(const std::u16string&, std::u16string& buffer) override {
    const std::string program = FindOnPath("xdg-open");
    if (program.empty()) {
      buffer.assign(kFindExecutableBuffer, u'\0');
      return kNoAssociation;
    }
    // Like the system's, the buffer holds the path and a NUL, cut to fit.
    buffer = DecodeLosslessUtf8(program).substr(0, kFindExecutableBuffer - 1);
    buffer.resize(kFindExecutableBuffer, u'\0');
    return kFound;
  }

  bool StartProcess(const std::u16string& application, const std::u16string& commandLine,
                    const std::u16string& directory, int,
                    StartedProcess& started) override {
    ChildPlan plan;
    plan.program = EncodeLosslessUtf8(application);
    const std::vector<std::u16string> words = SplitCommandLine(commandLine);
    // The launcher's command line is program, document, arguments.
    for (std::size_t i = 0; i < words.size(); ++i) {
      plan.arguments.push_back(i == 1 ? DocumentArgument(words[i]) : EncodeLosslessUtf8(words[i]));
    }
    if (plan.arguments.empty()) plan.arguments.push_back(plan.program);
    plan.directory = EncodeLosslessUtf8(directory);
    pid_t pid = 0;
    if (!SpawnChild(std::move(plan), pid, started.error)) return false;
    started.process = static_cast<ProcessHandle>(pid);
    started.thread = 0;  // a POSIX process has no separate thread handle
    children_[pid] = Child{};
    return true;
  }

  bool ExitCodeProcess(ProcessHandle process, std::uint32_t& code) override {
    const auto found = children_.find(static_cast<pid_t>(process));
    if (found == children_.end()) return false;
    Child& child = found->second;
    if (!child.ended) {
      int status = 0;
      pid_t got;
      do {
        got = waitpid(found->first, &status, WNOHANG);
      } while (got < 0 && errno == EINTR);
      if (got < 0) return false;
      if (got == 0) {
        code = kStillActive;
        return true;
      }
      child.ended = true;
      child.code = ExitCodeOf(status);
    }
    code = child.code;
    return true;
  }

  // A child that still runs when its handle is closed is reaped when the
  // program ends; only a caller that gave up waiting leaves one.
  void CloseHandle(ProcessHandle handle) override {
    const auto found = children_.find(static_cast<pid_t>(handle));
    if (found == children_.end()) return;
    if (!found->second.ended) {
      int status = 0;
      if (waitpid(found->first, &status, WNOHANG) == 0) return;
    }
    children_.erase(found);
  }

  // No key can be opened, so every value reads as the empty text.
  RegistryValue ReadMachineRegistryValue(const std::u16string&, const std::u16string&,
                                         std::uint32_t) override {
    return RegistryValue{};
  }

  Wow64Answer QueryWow64() override {
    Wow64Answer answer;
    answer.functionFound = true;
    answer.callSucceeded = true;
    return answer;
  }

 private:
  struct Child {
    bool ended = false;
    std::uint32_t code = 0;
  };
  std::map<pid_t, Child> children_;
};

}  // namespace

EditorServices& SystemEditorServices() {
  static PosixEditorServices services;
  return services;
}

}  // namespace platform
