// A recording fake of the editor services for the tests: every call is
// logged as one line ("FindWindow(a.log - WordPad)") in the order it came,
// and every answer comes from fields the test sets. Installing it
// (FakeEditorScope) also puts its file table in place of the existence test,
// whose questions are logged as "Exists(path)".
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/editor_services.h"
#include "test_util.h"
#include "winutil/editor_system.h"

class FakeEditorServices : public platform::EditorServices {
 public:
  using WindowHandle = platform::WindowHandle;

  // Files that exist, and the variables of the environment.
  std::set<std::u16string> files;
  std::map<std::u16string, std::u16string> environment;

  // Top-level windows by title. A window answers `lookups` more FindWindow
  // calls and is gone after that; -1 keeps it for ever.
  struct Window {
    WindowHandle handle = 0;
    int lookups = -1;
  };
  std::map<std::u16string, Window> windows;

  // Foreground state. The foreground lock lets SetForegroundWindow succeed
  // only while input is attached or the lock time-out is 0, unless
  // `lockHolds` is false; `refuseForeground` makes it fail in every case.
  std::set<WindowHandle> iconic;
  WindowHandle foreground = 0;
  bool attachSucceeds = true;
  bool lockHolds = true;
  bool refuseForeground = false;
  std::uint32_t lockTimeout = 200000;
  platform::OsVersion version{platform::kPlatformNt, 10, 0};

  // The clock: Sleep moves it on.
  std::uint32_t tick = 0;

  // Registry and WOW64.
  platform::RegistryValue registry;  // no key by default
  platform::Wow64Answer wow64{true, true, false};

  // The program look-up: its return value and result buffer.
  std::uint32_t lookUpCode = 42;
  std::u16string lookUpBuffer;

  // Process start, and the answers of GetExitCodeProcess in turn; once
  // they are used up the process has ended with endCode.
  bool startSucceeds = true;
  std::uint32_t startError = 2;
  std::deque<std::pair<bool, std::uint32_t>> exitCodes;
  std::uint32_t endCode = 0;
  static constexpr platform::ProcessHandle kProcess = 0x50, kThread = 0x54;

  std::vector<std::string> calls;

  // The calls whose names are listed, in order.
  std::vector<std::string> Calls(std::initializer_list<const char*> names) const {
    std::vector<std::string> picked;
    for (const std::string& call : calls) {
      const std::string name = call.substr(0, call.find('('));
      if (std::find(names.begin(), names.end(), name) != names.end()) picked.push_back(call);
    }
    return picked;
  }
  int Count(const char* name) const { return static_cast<int>(Calls({name}).size()); }

  bool Exists(const std::u16string& path) {
    Log("Exists", {U8(path)});
    return files.count(path) > 0;
  }

  std::u16string EnvironmentVariable(const std::u16string& name) override {
    Log("Environment", {U8(name)});
    const auto found = environment.find(name);
    return found != environment.end() ? found->second : u"";
  }

  WindowHandle FindWindowByTitle(const std::u16string& title) override {
    Log("FindWindow", {U8(title)});
    const auto found = windows.find(title);
    if (found == windows.end() || found->second.lookups == 0) return platform::kNoWindow;
    if (found->second.lookups > 0) --found->second.lookups;
    return found->second.handle;
  }
  bool IsIconic(WindowHandle window) override {
    Log("IsIconic", {Number(window)});
    return iconic.count(window) > 0;
  }
  void ShowWindow(WindowHandle window, int showState) override {
    Log("ShowWindow", {Number(window), Number(showState)});
    if (showState == platform::kShowRestore) iconic.erase(window);
  }
  WindowHandle ForegroundWindow() override {
    Log("GetForegroundWindow", {});
    return foreground;
  }
  std::uint32_t WindowThread(WindowHandle window) override {
    Log("WindowThread", {Number(window)});
    return ThreadOf(window);
  }
  bool AttachThreadInput(std::uint32_t thread, std::uint32_t toThread, bool attach) override {
    Log("AttachThreadInput", {Number(thread), Number(toThread), attach ? "attach" : "detach"});
    if (!attach) {
      attached_ = false;
      return true;
    }
    attached_ = attachSucceeds;
    return attachSucceeds;
  }
  void BringWindowToTop(WindowHandle window) override { Log("BringWindowToTop", {Number(window)}); }
  void SetForegroundWindow(WindowHandle window) override {
    Log("SetForegroundWindow", {Number(window)});
    if (refuseForeground) return;
    if (!lockHolds || attached_ || lockTimeout == 0) foreground = window;
  }
  std::uint32_t ForegroundLockTimeout() override {
    Log("GetLockTimeout", {});
    return lockTimeout;
  }
  void SetForegroundLockTimeout(std::uint32_t milliseconds) override {
    Log("SetLockTimeout", {Number(milliseconds)});
    lockTimeout = milliseconds;
  }
  platform::OsVersion Version() override {
    Log("Version", {});
    return version;
  }

  void Sleep(std::uint32_t milliseconds) override {
    Log("Sleep", {Number(milliseconds)});
    tick += milliseconds;
  }
  std::uint32_t TickCount() override {
    Log("TickCount", {});
    return tick;
  }

  void ShellExecuteFile(const std::u16string& verb, const std::u16string& file,
                        const std::u16string& parameters, int showState) override {
    Log("ShellExecute", {U8(verb), U8(file), U8(parameters), Number(showState)});
  }
  std::uint32_t FindExecutableFor(const std::u16string& document,
                                  std::u16string& buffer) override {
    Log("FindExecutable", {U8(document)});
    buffer = lookUpBuffer;
    buffer.resize(platform::kFindExecutableBuffer, u'\0');
    return lookUpCode;
  }
  bool StartProcess(const std::u16string& application, const std::u16string& commandLine,
                    const std::u16string& directory, int showState,
                    platform::StartedProcess& started) override {
    Log("StartProcess",
        {U8(application), "[" + U8(commandLine) + "]", U8(directory), Number(showState)});
    if (!startSucceeds) {
      started.error = startError;
      return false;
    }
    started.process = kProcess;
    started.thread = kThread;
    return true;
  }
  bool ExitCodeProcess(platform::ProcessHandle process, std::uint32_t& code) override {
    Log("ExitCode", {Number(process)});
    if (exitCodes.empty()) {
      code = endCode;
      return true;
    }
    const auto [ok, value] = exitCodes.front();
    exitCodes.pop_front();
    if (ok) code = value;
    return ok;
  }
  void CloseHandle(platform::ProcessHandle handle) override {
    Log("CloseHandle", {Number(handle)});
  }

  platform::RegistryValue ReadMachineRegistryValue(const std::u16string& key,
                                                   const std::u16string& value,
                                                   std::uint32_t access) override {
    Log("ReadRegistry", {U8(key), U8(value), Hex(access)});
    return registry;
  }
  platform::Wow64Answer QueryWow64() override {
    Log("QueryWow64", {});
    return wow64;
  }

  // The thread the fake gives each window.
  static std::uint32_t ThreadOf(WindowHandle window) {
    return window == 0 ? 0 : static_cast<std::uint32_t>(window + 1000);
  }
  // The process keeps running for `asks` answers, then ends with `code`.
  void RunFor(int asks, std::uint32_t code) {
    for (int i = 0; i < asks; ++i) exitCodes.emplace_back(true, platform::kStillActive);
    endCode = code;
  }

 private:
  bool attached_ = false;

  template <typename T>
  static std::string Number(T value) {
    return std::to_string(value);
  }
  static std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
  }
  void Log(const char* name, std::initializer_list<std::string> arguments) {
    std::string line = std::string(name) + "(";
    bool first = true;
    for (const std::string& argument : arguments) {
      if (!first) line += ", ";
      line += argument;
      first = false;
    }
    calls.push_back(line + ")");
  }
};

// Installs the fake as the editor services and its file table as the
// existence test for one scope.
class FakeEditorScope {
 public:
  explicit FakeEditorScope(FakeEditorServices& fake)
      : previousServices_(UseEditorServices(&fake)),
        previousTest_(UseExistenceTest([&fake](const std::u16string& path) {
          return fake.Exists(path);
        })) {}
  ~FakeEditorScope() {
    UseEditorServices(previousServices_);
    UseExistenceTest(std::move(previousTest_));
  }
  FakeEditorScope(const FakeEditorScope&) = delete;
  FakeEditorScope& operator=(const FakeEditorScope&) = delete;

 private:
  platform::EditorServices* previousServices_;
  ExistenceTest previousTest_;
};
