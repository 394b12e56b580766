// Win32 implementation of the editor services: each method is the one Win32
// call it is named after, with the arguments the launcher needs fixed here.
// Assumes the Unicode (W) functions of Windows 7 or later, as the rest of the
// program does; IsWow64Process is still looked up at run time, as the
// launcher asks whether the system has it at all.
#include "platform/win32/win32_internal.h"

#include <shellapi.h>

#include <vector>

namespace platform {

namespace {

using win32::Wide;

// The start-up record is passed with its own size in cb: 68 bytes in a 32-bit
// build, 104 in a 64-bit one. The system checks cb against the layout of the
// caller's bitness, so the size of the record actually passed is the only
// value that describes it truthfully; a 32-bit size with a 64-bit record
// would misstate where its fields lie.
static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOW) == 68,
              "the 32-bit start-up record is 68 bytes");
static_assert(sizeof(void*) != 8 || sizeof(STARTUPINFOW) == 104,
              "the 64-bit start-up record is 104 bytes");

template <typename T>
T FromHandle(ProcessHandle value) {
  return reinterpret_cast<T>(value);
}

template <typename T>
std::uintptr_t ToHandle(T value) {
  return reinterpret_cast<std::uintptr_t>(value);
}

HWND Window(WindowHandle window) { return FromHandle<HWND>(window); }

class Win32EditorServices : public EditorServices {
 public:
  std::u16string EnvironmentVariable(const std::u16string& name) override {
    std::vector<wchar_t> buffer(256);
    for (;;) {
      const DWORD n = GetEnvironmentVariableW(Wide(name), buffer.data(),
                                              static_cast<DWORD>(buffer.size()));
      if (n == 0) return u"";  // unset, or set to the empty text
      if (n < buffer.size()) return win32::FromWide(buffer.data(), n);
      buffer.resize(n);  // n counts the terminating NUL here
    }
  }

  WindowHandle FindWindowByTitle(const std::u16string& title) override {
    return ToHandle(FindWindowW(nullptr, Wide(title)));
  }
  bool IsIconic(WindowHandle window) override { return ::IsIconic(Window(window)); }
  void ShowWindow(WindowHandle window, int showState) override {
    ::ShowWindow(Window(window), showState);
  }
  WindowHandle ForegroundWindow() override { return ToHandle(GetForegroundWindow()); }
  std::uint32_t WindowThread(WindowHandle window) override {
    return GetWindowThreadProcessId(Window(window), nullptr);
  }
  bool AttachThreadInput(std::uint32_t thread, std::uint32_t toThread, bool attach) override {
    return ::AttachThreadInput(thread, toThread, attach);
  }
  void BringWindowToTop(WindowHandle window) override { ::BringWindowToTop(Window(window)); }
  void SetForegroundWindow(WindowHandle window) override {
    ::SetForegroundWindow(Window(window));
  }

  std::uint32_t ForegroundLockTimeout() override {
    DWORD timeout = 0;
    SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    return timeout;
  }
  void SetForegroundLockTimeout(std::uint32_t milliseconds) override {
    // The value travels in the pointer argument itself.
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                          reinterpret_cast<void*>(static_cast<std::uintptr_t>(milliseconds)),
                          SPIF_SENDCHANGE);
  }

  OsVersion Version() override {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    OsVersion version;
    if (GetVersionExW(&info)) {
      version.platformId = info.dwPlatformId;
      version.major = info.dwMajorVersion;
      version.minor = info.dwMinorVersion;
    }
    return version;
  }

  void Sleep(std::uint32_t milliseconds) override { ::Sleep(milliseconds); }
  std::uint32_t TickCount() override { return GetTickCount(); }

  void ShellExecuteFile(const std::u16string& verb, const std::u16string& file,
                        const std::u16string& parameters, int showState) override {
    ShellExecuteW(nullptr, Wide(verb), Wide(file), parameters.empty() ? nullptr : Wide(parameters),
                  nullptr, showState);
  }

  std::uint32_t FindExecutableFor(const std::u16string& document,
                                  std::u16string& buffer) override {
    std::vector<wchar_t> result(kFindExecutableBuffer, L'\0');
    const HINSTANCE code = FindExecutableW(Wide(document), nullptr, result.data());
    buffer = win32::FromWide(result.data(), result.size());
    return static_cast<std::uint32_t>(ToHandle(code));
  }

  bool StartProcess(const std::u16string& application, const std::u16string& commandLine,
                    const std::u16string& directory, int showState,
                    StartedProcess& started) override {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showState);
    // CreateProcessW may write into the command line, so it gets a copy.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(Wide(application), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.empty() ? nullptr : Wide(directory), &startup, &info)) {
      started.error = GetLastError();
      return false;
    }
    started.process = ToHandle(info.hProcess);
    started.thread = ToHandle(info.hThread);
    started.error = 0;
    return true;
  }

  bool ExitCodeProcess(ProcessHandle process, std::uint32_t& code) override {
    DWORD value = 0;
    if (!GetExitCodeProcess(FromHandle<HANDLE>(process), &value)) return false;
    code = value;
    return true;
  }

  void CloseHandle(ProcessHandle handle) override { ::CloseHandle(FromHandle<HANDLE>(handle)); }

  RegistryValue ReadMachineRegistryValue(const std::u16string& key, const std::u16string& value,
                                         std::uint32_t access) override {
    RegistryValue result;
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(key), 0, access, &handle) != ERROR_SUCCESS) {
      return result;
    }
    result.keyOpened = true;
    DWORD type = 0;
    DWORD size = 0;
    LONG status = RegQueryValueExW(handle, Wide(value), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data;
    // The value may grow between the two calls; ask again with its new size.
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
      data.resize(size);
      status = RegQueryValueExW(handle, Wide(value), nullptr, &type,
                                data.empty() ? nullptr : data.data(), &size);
      if (status == ERROR_SUCCESS) {
        result.valueFound = true;
        result.type = type;
        data.resize(size);
        result.size = data.size();
        result.data.assign(data.size() / 2, u'\0');
        for (std::size_t i = 0; i < result.data.size(); ++i) {
          result.data[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        }
        break;
      }
    }
    RegCloseKey(handle);
    return result;
  }

  Wow64Answer QueryWow64() override {
    using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
    Wow64Answer answer;
    const HMODULE kernel = GetModuleHandleW(L"kernel32");
    const FARPROC found = kernel != nullptr ? GetProcAddress(kernel, "IsWow64Process") : nullptr;
    if (found == nullptr) return answer;
    answer.functionFound = true;
    // Through void(*)() so that the compiler accepts the change of signature.
    const auto isWow64Process =
        reinterpret_cast<IsWow64ProcessFunction>(reinterpret_cast<void (*)()>(found));
    BOOL flag = FALSE;
    answer.callSucceeded = isWow64Process(GetCurrentProcess(), &flag);
    answer.isWow64 = flag != FALSE;
    return answer;
  }
};

}  // namespace

EditorServices& SystemEditorServices() {
  static Win32EditorServices services;
  return services;
}

}  // namespace platform
