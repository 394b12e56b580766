// The editor services: the window, shell, process and registry calls that
// foreground activation and the editor launcher (winutil/) are built on.
//
// This is a Win32-shaped seam. Windows implements each operation with the
// call it is named after; POSIX emulates what it can (xdg-open for the
// shell, fork and exec for processes) and answers the rest as a system
// without windows, registry or WOW64 would.
//
// Error contract: no call raises; every failure shows in the result as the
// Win32 call reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The window, shell, process and registry calls that foreground activation
// and the editor launcher (winutil/) are built on, one per Win32 call they
// name. The decision logic lives above this interface; the system's services
// are SystemEditorServices(), and the tests hand winutil/ a recording fake.
//
// Handles cross the interface as opaque integer values, 0 meaning none. No
// call raises; every failure shows in the result as the Win32 call reports
// it.
//
// On POSIX there is no window system, registry or WOW64 to ask: no window is
// ever found, the registry holds no values, and the WOW64 query answers
// false. The shell's "open" and the program look-up are served by xdg-open
// found on PATH (see SystemEditorServices below).

using WindowHandle = std::uintptr_t;
using ProcessHandle = std::uintptr_t;  // a process or a thread
inline constexpr WindowHandle kNoWindow = 0;

// ShowWindow and STARTUPINFO show states.
inline constexpr int kShowHide = 0;     // SW_HIDE
inline constexpr int kShowNormal = 1;   // SW_SHOWNORMAL
inline constexpr int kShow = 5;         // SW_SHOW
inline constexpr int kShowRestore = 9;  // SW_RESTORE

// GetVersionExW: dwPlatformId, dwMajorVersion, dwMinorVersion.
struct OsVersion {
  std::uint32_t platformId = 0;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
};
inline constexpr std::uint32_t kPlatformWindows9x = 1;  // VER_PLATFORM_WIN32_WINDOWS
inline constexpr std::uint32_t kPlatformNt = 2;         // VER_PLATFORM_WIN32_NT

// GetExitCodeProcess's answer while the process runs.
inline constexpr std::uint32_t kStillActive = 259;

// Registry value types that hold text.
inline constexpr std::uint32_t kRegString = 1;        // REG_SZ
inline constexpr std::uint32_t kRegExpandString = 2;  // REG_EXPAND_SZ
inline constexpr std::uint32_t kRegBinary = 3;        // REG_BINARY
inline constexpr std::uint32_t kRegDword = 4;         // REG_DWORD

// One value read below HKEY_LOCAL_MACHINE (RegOpenKeyExW, RegQueryValueExW,
// RegCloseKey). `data` holds the value's bytes as UTF-16 code units, as
// stored (no terminating NUL added, none removed); `size` counts the bytes,
// so that an odd last byte, which makes no code unit, still shows.
struct RegistryValue {
  bool keyOpened = false;
  bool valueFound = false;
  std::uint32_t type = 0;
  std::u16string data;
  std::size_t size = 0;
};

// The IsWow64Process function looked up by name at run time and called for
// the current process.
struct Wow64Answer {
  bool functionFound = false;
  bool callSucceeded = false;
  bool isWow64 = false;
};

// StartProcess's handles (CreateProcessW), or its GetLastError() value on
// failure.
struct StartedProcess {
  ProcessHandle process = 0;
  ProcessHandle thread = 0;
  std::uint32_t error = 0;
};

// The result buffer of FindExecutableW, in UTF-16 units.
inline constexpr std::size_t kFindExecutableBuffer = 260;

// True where the shell's "open" and the program look-up run xdg-open.
#if defined(_WIN32)
constexpr bool ShellIsXdgOpen() { return false; }
#else
constexpr bool ShellIsXdgOpen() { return true; }
#endif
class EditorServices {
 public:
  virtual ~EditorServices() = default;

  // GetEnvironmentVariableW; an unset variable gives the empty string.
  virtual std::u16string EnvironmentVariable(const std::u16string& name) = 0;

  // Windows: FindWindowW with no class name, IsIconic, ShowWindow,
  // GetForegroundWindow, GetWindowThreadProcessId (thread only),
  // AttachThreadInput, BringWindowToTop, SetForegroundWindow.
  virtual WindowHandle FindWindowByTitle(const std::u16string& title) = 0;
  virtual bool IsIconic(WindowHandle window) = 0;
  virtual void ShowWindow(WindowHandle window, int showState) = 0;
  virtual WindowHandle ForegroundWindow() = 0;
  virtual std::uint32_t WindowThread(WindowHandle window) = 0;
  virtual bool AttachThreadInput(std::uint32_t thread, std::uint32_t toThread, bool attach) = 0;
  virtual void BringWindowToTop(WindowHandle window) = 0;
  virtual void SetForegroundWindow(WindowHandle window) = 0;

  // SystemParametersInfoW with SPI_GETFOREGROUNDLOCKTIMEOUT, and with
  // SPI_SETFOREGROUNDLOCKTIMEOUT and SPIF_SENDCHANGE (milliseconds).
  virtual std::uint32_t ForegroundLockTimeout() = 0;
  virtual void SetForegroundLockTimeout(std::uint32_t milliseconds) = 0;

  // GetVersionExW.
  virtual OsVersion Version() = 0;

  // Sleep and GetTickCount (milliseconds, wrapping at 2^32).
  virtual void Sleep(std::uint32_t milliseconds) = 0;
  virtual std::uint32_t TickCount() = 0;

  // ShellExecuteW with no owner window and no directory; empty parameters
  // pass none. Its result is not reported, as nobody examines it.
  virtual void ShellExecuteFile(const std::u16string& verb, const std::u16string& file,
                                const std::u16string& parameters, int showState) = 0;

  // FindExecutableW with no directory: the return value (32 and above is
  // success) and the whole result buffer of kFindExecutableBuffer units.
  virtual std::uint32_t FindExecutableFor(const std::u16string& document,
                                          std::u16string& buffer) = 0;

  // CreateProcessW with the application and the command line, no security
  // attributes, handles not inherited, creation flags 0, the caller's
  // environment, `directory` (none when empty) and start-up information
  // asking for `showState`. False on failure, with `started.error` set.
  virtual bool StartProcess(const std::u16string& application,
                            const std::u16string& commandLine,
                            const std::u16string& directory, int showState,
                            StartedProcess& started) = 0;
  // GetExitCodeProcess; `code` is written only on success.
  virtual bool ExitCodeProcess(ProcessHandle process, std::uint32_t& code) = 0;
  // CloseHandle of a process or thread handle from StartProcess.
  virtual void CloseHandle(ProcessHandle handle) = 0;

  // Opens `key` below HKEY_LOCAL_MACHINE with the access mask, without
  // creating it, reads `value` and closes the key again.
  virtual RegistryValue ReadMachineRegistryValue(const std::u16string& key,
                                                 const std::u16string& value,
                                                 std::uint32_t access) = 0;

  // IsWow64Process from "kernel32", for the current process.
  virtual Wow64Answer QueryWow64() = 0;
};

// The system's services.
//
// On POSIX: environment variables are read as they are (names are case
// sensitive). ShellExecuteFile "open" with a file and no parameters runs
// xdg-open, found on PATH, with the file as its one argument; with
// parameters it runs the file as a program with the parameters as its one
// argument. Both operands arrive quoted as a Windows command line holds them
// (a text with a blank in double quotes, inner quotes doubled); that quoting
// is undone and the program gets a plain argument vector, never a shell. A
// document name that begins with "-" is passed as "./" and the name, so that
// it cannot be read as an option. The child runs detached (a session of its
// own, standard streams on /dev/null) and is neither waited for nor left as a
// zombie. FindExecutableFor answers the path of xdg-open, or 31 (no
// association) when there is none. StartProcess splits the command line by
// the same quoting, runs the application itself (never a shell, standard
// streams on /dev/null) and keeps the child for ExitCodeProcess, which reaps
// it; a child ended by a signal reports 128 plus the signal's number.
EditorServices& SystemEditorServices();

}  // namespace platform
