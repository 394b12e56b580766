// POSIX implementation of the editor services.
//
// Valid on any POSIX system with fork and execv; assumes a desktop that
// provides xdg-open (freedesktop.org's xdg-utils), and works without one.
// There is no window system, registry or WOW64 to ask here: no window is
// ever found, the registry holds no values and the WOW64 query answers false.
//
// The launcher hands over its operands quoted for a Windows command line (a
// text with a blank in double quotes, inner quotes doubled). That quoting is
// undone (windows_quoting.h) and every program gets a plain argument vector
// through execv, never a shell (child_process.h), so no file name can smuggle
// in a command.
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/lossless_utf8.h"
#include "platform/posix/child_process.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/windows_quoting.h"

namespace platform {

namespace {

using posix::ChildPlan;
using posix::ExitCodeOf;
using posix::FindOnPath;
using posix::SpawnChild;
using posix::SpawnDetached;
using posix::SplitCommandLine;
using posix::Unquote;

// FindExecutableW's answer when no program is registered (SE_ERR_NOASSOC),
// and a value of success (any value from 32 up).
constexpr std::uint32_t kNoAssociation = 31;
constexpr std::uint32_t kFound = 42;

// A document name for a program's argument list. A relative name that
// begins with "-" would be read as an option (xdg-open refuses it), so it
// gets "./" in front, which names the same file.
std::string DocumentArgument(const std::u16string& name) {
  std::string native = EncodeLosslessUtf8(name);
  if (!native.empty() && native[0] == '-') native.insert(0, "./");
  return native;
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

  // A child that still runs when its handle is closed is not waited for:
  // it stays listed here, and once the program has ended the system hands
  // it to init, which reaps it. Only a caller that gave up waiting leaves
  // one.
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
