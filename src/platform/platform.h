// The platform layer: every operation of the operating system that the rest
// of zscheck relies on, named after what it delivers.
//
// Two implementations sit beside this header and CMake compiles exactly one:
// win32/ calls the Win32 functions that the design names, posix/ delivers the
// same results on Linux. Nothing outside src/platform/ includes <windows.h> or
// a POSIX header; the logic above this layer is portable and is tested either
// for real or over the fakes that the abstract interfaces below allow.
//
// Strings cross this layer as UTF-16 (std::u16string), as everywhere inside.
// The POSIX side turns file names into bytes losslessly (see
// common/lossless_utf8.h), so a name that is not valid UTF-8 comes back as the
// same bytes; the Win32 side passes names through.
//
// Error contract: routines that report success as a result give a SysError
// (Win32 error values, errno mapped to them at the call) and stay silent
// otherwise. Output-defined results are valid only on success. Routines that
// cannot fail within a run throw EInOutError (platform/exceptions.h) when the
// system fails them anyway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

// The reasons the logic above tells apart. Values are those of Win32's
// GetLastError(); any other failure keeps its own value on Windows and becomes
// kOther (or the closest value below) on POSIX.
enum class SysError : std::uint32_t {
  kNone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kNotReady = 21,
  kSharingViolation = 32,
  kBadNetPath = 53,
  kBadNetName = 67,
  kInvalidName = 123,
  kBadPathname = 161,
  kFilenameTooLong = 206,
  kCantResolveFilename = 1921,  // a chain of links that never ends
  kOther = 0xFFFF,
};

// ---------------------------------------------------------------------------
// Paths and text
// ---------------------------------------------------------------------------

#if defined(_WIN32)
inline constexpr char16_t kPathDelimiter = u'\\';
// Drive letters ("C:") and alternate streams make ":" end a name part too.
inline constexpr bool kColonEndsNamePart = true;
// Win32 path syntax (the 260-unit limit, "\\?\" prefixes, characters that
// no Windows name may hold) applies; on POSIX such names are ordinary.
inline constexpr bool kWin32PathRules = true;
#else
inline constexpr char16_t kPathDelimiter = u'/';
inline constexpr bool kColonEndsNamePart = false;
inline constexpr bool kWin32PathRules = false;
#endif

// True for the characters after which a path's file-name part begins.
constexpr bool IsNamePartBoundary(char16_t c) {
  return c == kPathDelimiter || (kColonEndsNamePart && c == u':');
}

// Upper-cases every UTF-16 code unit by the user's locale (CharUpperBuffW on
// Windows, the locale's towupper on POSIX). Code units without a single
// upper-case form stay as they are.
std::u16string UpperCase(std::u16string_view text);

// The code page of console and result log text: the system ANSI code page
// (GetACP) on Windows; on POSIX the locale's codeset, the C locale counting as
// UTF-8 (65001).
std::uint32_t AnsiCodePage();
inline constexpr std::uint32_t kUtf8CodePage = 65001;

// Converts text to the bytes of a code page. A character the code page cannot
// hold is written by the system's rules (Windows: best fit, else the default
// character; POSIX: "?"). On POSIX with a UTF-8 code page a lone surrogate
// U+DC80..U+DCFF that stands for a raw byte of a file name becomes that byte.
std::string EncodeText(std::u16string_view text, std::uint32_t codePage);

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrReparsePoint = 0x400;
inline constexpr std::uint32_t kAttrNormal = 0x80;
// FILE_ATTRIBUTE_DEVICE. On POSIX: a FIFO, socket or device node, which is
// never read.
inline constexpr std::uint32_t kAttrDevice = 0x40;

// The attributes of a path (GetFileAttributesW). On POSIX from lstat: a
// symbolic link carries kAttrReparsePoint, and kAttrDirectory as well when it
// leads to a directory, as a Windows directory link does.
struct Attributes {
  bool valid = false;
  std::uint32_t bits = 0;
  SysError error = SysError::kNone;  // why they could not be read
};
Attributes ReadAttributes(const std::u16string& path);

// Opens the path for reading, sharing with readers, and closes it at once
// (CreateFileW, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING). On POSIX links
// are followed and only the target's existence and readability are checked;
// a FIFO or a device is never opened by this probe.
SysError ProbeOpenForRead(const std::u16string& path);

// The same probe for a directory (FILE_FLAG_BACKUP_SEMANTICS on Windows).
SysError ProbeOpenDirectory(const std::u16string& path);

// Looks the path itself up as a directory entry (FindFirstFileW), for when
// its attributes cannot be read.
enum class EntryLookup { kNotFound, kDirectory, kFile };
EntryLookup LookUpEntry(const std::u16string& path);

// The form of a path under which the file system sees its last name exactly
// as it is. On Windows: the "\\?\" form ("\\?\UNC\" for a share) of its
// full path, its directory part made full and normalised as the plain path
// would be, its last name unchanged, so that "NUL.txt" names the file of
// that name and not the device, and a trailing "\" of a directory is
// dropped except at a root. A path already in "\\?\" or "\\.\" form is
// kept. POSIX names always reach the system as they are.
#if defined(_WIN32)
std::u16string LiteralPath(const std::u16string& path);
#else
inline std::u16string LiteralPath(const std::u16string& path) { return path; }
#endif

// The absolute form of a path, relative to the current directory, with "."
// and ".." segments resolved and no link followed (GetFullPathNameW). `error`
// is what the system reported while forming it (0 when nothing).
struct FullPathResult {
  std::u16string path;
  SysError error = SysError::kNone;
};
FullPathResult FullPath(const std::u16string& path);

class Directory;

// A file opened for reading, sharing with other readers and refusing writers
// where the system can (Windows). Only files on disk open: a device, the
// console, a pipe, a FIFO or a socket fails with kAccessDenied and is never
// read.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  SysError Open(const std::u16string& path);
  // Opens `name` in `directory`, which its listing has just reported as a
  // plain file (not a link, directory or device), without looking at it
  // first. On POSIX it is opened relative to the directory and only if it is
  // no link (kCantResolveFilename when a link has taken its place since); on
  // Windows under its LiteralPath, so that a name like "NUL.txt" is a file.
  // Its type is checked once it is open, and anything but a regular file on
  // disk is refused unread.
  SysError OpenListed(const Directory& directory, const std::u16string& name);
  // Size in bytes, taken once after opening; false when the system fails.
  bool Size(std::int64_t& size);
  // Reads up to `count` bytes; `got` is 0 at the end of the file.
  bool Read(void* buffer, std::size_t count, std::size_t& got);
  void Close();
  bool IsOpen() const { return handle_ != kClosed; }

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  std::int64_t size_ = 0;  // POSIX: taken by the same fstat that checks the type
};

// Creates the file anew, replacing an existing one, and writes all bytes
// (CreateFileW with GENERIC_READ | GENERIC_WRITE, no sharing, CREATE_ALWAYS,
// FILE_ATTRIBUTE_NORMAL). kNone only when every byte reached the file. A
// path that opens anything but a file on disk (on Windows "NUL.log", say,
// which is the device) is refused with kAccessDenied; nothing is written.
//
// On POSIX, each way in which Windows could not replace the file either is
// refused before anything is written: an existing entry that is not a
// regular file (a directory, FIFO, device or socket: never opened for
// writing, so nothing can block), an existing regular file without any
// write permission bit, also for root, and one the process may not open for
// writing. A short or failing write, or a failing close (a full disk, a
// file-size limit), is an error as well.
//
// On POSIX the file is replaced whole or not at all: the bytes go into a new
// file in the same directory, which is renamed over the old one once all of
// them are written. Until then the old file stays as it was; after any
// failure or interruption it is still there, whole, and nothing else is
// left beside it (after SIGKILL only where the file system has unnamed
// files, O_TMPFILE). Of two processes writing the same file at once, the
// last rename wins and each leaves a whole file. A path that is a symbolic
// link is written through: its target is replaced, the link stays. The new
// file takes over the old one's permission bits, and its owner and group as
// far as the process may give them (root: both). Only where the directory
// refuses the new file or the rename (no write permission on it, a file
// mounted over the name) is the old file written over in place, emptied
// first and locked against a second writer, who then fails: an interruption
// there leaves the beginning of the new bytes, never a mix.
SysError WriteNewFile(const std::u16string& path, const std::string& bytes);

// ---------------------------------------------------------------------------
// Writing in pieces
// ---------------------------------------------------------------------------

// One write call of the system (WriteFile): hands over `size` bytes and
// reports the count the system gave back; false when the call failed.
using WriteCall = std::function<bool(const char* bytes, std::size_t size, std::size_t& written)>;

// What that count means. A file or pipe counts the bytes it took, and a short
// count leaves the rest to send. The Windows 7 console in code page 65001
// counts the characters it wrote instead, fewer than the bytes of UTF-8
// text, although it took every byte; so a console's count is never taken as
// bytes still to send.
enum class WrittenCount { kBytes, kNotBytes };

// Sends all of `bytes` through `write`, in pieces the call can take. With
// kBytes a short count sends the rest again; with kNotBytes each piece goes
// out once. False when a call fails or takes no byte at all (kBytes).
bool WriteInFull(std::string_view bytes, WrittenCount counted, const WriteCall& write);

// ---------------------------------------------------------------------------
// Directory search
// ---------------------------------------------------------------------------

struct DirEntry {
  std::u16string name;      // without the directory
  std::uint32_t attributes;  // kAttrDirectory, kAttrReparsePoint, others
};

// The identity of a directory (device and inode on POSIX, volume and file
// index on Windows), by which a walk notices a directory it has entered
// before, whatever the path that led there.
struct DirectoryId {
  std::uint64_t device = 0;
  std::uint64_t node = 0;
  bool operator==(const DirectoryId& o) const {
    return device == o.device && node == o.node;
  }
  bool operator<(const DirectoryId& o) const {
    return device != o.device ? device < o.device : node < o.node;
  }
};

// A directory opened for a walk.
//
// On POSIX it is held open, and what lies in it is opened relative to it: an
// entry swapped for a link after it was listed is never followed, and a walk
// works where an ancestor of its start may not be searched. The directory is
// read once, when it is first searched. On Windows it stands for its path,
// and every search asks the system.
class Directory {
 public:
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // Opens the directory at `path`; null when it cannot be opened.
  static std::shared_ptr<Directory> Open(const std::u16string& path);
  // The current directory, named by CurrentDirectory() (which raises when
  // there is none); null when it cannot be opened.
  static std::shared_ptr<Directory> OpenCurrent();
  // Opens what this directory's listing reported as `entry`, a directory or
  // a link to one. An entry listed as a real directory is opened only if it
  // still is one; a listed link is followed. Null when it cannot be opened.
  std::shared_ptr<Directory> OpenSubdirectory(const DirEntry& entry) const;

  // The full path, ending with the path delimiter.
  const std::u16string& Path() const;
  // Empty where the system cannot tell.
  std::optional<DirectoryId> Identity() const;

  // The entries that are directories or links to one, "." and ".." left
  // out, in the order of the directory search. On POSIX the listing is
  // released afterwards, so that a walk holds no more of a directory than
  // the subdirectories it has still to enter; search the files first.
  std::vector<DirEntry> TakeSubdirectories();

  // What the implementation keeps; only the platform layer makes one.
  struct State;
  explicit Directory(std::unique_ptr<State> state);
  State& state() { return *state_; }
  const State& state() const { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// A wildcard search in one directory (FindFirstFileW/FindNextFileW/FindClose):
// "*" matches any run of characters, "?" one character, letters compare
// without regard to case, and "*.*" matches every name, also one without a
// dot. Directories are returned too, "." and ".." included.
//
// Order: on Windows the system's. On POSIX a directory is read in one pass
// and sorted by upper-cased name, code unit by code unit (ties by the name
// itself), close to how an NTFS directory lists, so two runs over the same
// tree give the same order.
//
// Memory that runs out while a directory is read raises std::bad_alloc; any
// other failure to read it is a search that finds nothing.
class DirectorySearch {
 public:
  DirectorySearch();
  ~DirectorySearch();
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // False when nothing matches or the directory cannot be listed. A mask
  // with a folder part searches that folder below `directory`.
  bool Start(Directory& directory, const std::u16string& mask);
  bool Next(DirEntry& entry);
  void Close();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// ---------------------------------------------------------------------------
// Process
// ---------------------------------------------------------------------------

// Prepares the process and keeps the command-line arguments the C runtime
// hands to main for CommandLine (Windows reads its own command line instead). On POSIX a
// write to a closed pipe then fails as a write error instead of killing the
// process by a signal.
void InitializeProcess(int argc, char** argv);

// What the system hands the program as its command line. Windows gives one
// text (GetCommandLineW), the program's own name first, which the program cuts
// into arguments by its own rules; POSIX gives the argument vector of main.
struct ProcessCommandLine {
  // Windows: the whole command line. Never set on POSIX.
  std::optional<std::u16string> text;
  // POSIX: the arguments after the program's name, converted losslessly.
  std::vector<std::u16string> arguments;
};
ProcessCommandLine CommandLine();

// SetErrorMode: sets the critical-error mode and returns the previous one. On
// POSIX there are no critical-error boxes; the value is only kept.
inline constexpr std::uint32_t kFailCriticalErrors = 1;
std::uint32_t SetCriticalErrorMode(std::uint32_t mode);

// The current directory as an absolute path (GetCurrentDirectoryW, getcwd).
std::u16string CurrentDirectory();

// The running program's own full path (GetModuleFileNameW, /proc/self/exe).
std::u16string ProgramPath();

// ---------------------------------------------------------------------------
// Console
// ---------------------------------------------------------------------------

// GetConsoleScreenBufferInfo of standard output, all values 0-based.
struct ConsoleScreenInfo {
  std::int16_t cursorX = 0, cursorY = 0;
  // The visible window rectangle, inclusive.
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  // The largest window the console could show.
  std::int16_t maxWidth = 0, maxHeight = 0;
};

// One console input record, of the kinds ReadConsoleInputW delivers.
enum class InputKind : std::uint8_t { kKey, kMouse, kFocus, kWindowSize, kMenu };
struct InputRecord {
  InputKind kind = InputKind::kKey;
  bool keyDown = false;          // a press, not a release
  std::uint16_t virtualKey = 0;  // wVirtualKeyCode
  char16_t character = 0;        // 0 for keys that give no character
};
inline constexpr std::uint16_t kVirtualKeyEscape = 0x1B;

// The console mode bit that both ENABLE_PROCESSED_OUTPUT and
// ENABLE_PROCESSED_INPUT use.
inline constexpr std::uint32_t kProcessedModeBit = 0x0001;

enum class StdStream { kInput, kOutput };

// The console operations the console layer (LxKonsole) is built on, one per
// Win32 console call it names. The system's console is SystemConsole(); the
// tests hand LxKonsole a scripted fake instead.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  // GetStdHandle of standard input and output.
  virtual void OpenStandardHandles() = 0;
  // GetConsoleScreenBufferInfo; false when standard output is no console
  // (the record is then not filled). A terminal, whose cursor position costs
  // a round trip, leaves the cursor at (-1, -1) here and tells it only
  // through CursorPosition.
  virtual bool ScreenInfo(ConsoleScreenInfo& info) = 0;
  // The cursor position of the screen-buffer information, 0-based; false
  // when the console cannot tell.
  virtual bool CursorPosition(std::int16_t& x, std::int16_t& y) {
    ConsoleScreenInfo info;
    if (!ScreenInfo(info)) return false;
    x = info.cursorX;
    y = info.cursorY;
    return true;
  }
  // GetConsoleMode and SetConsoleMode.
  virtual bool GetMode(StdStream stream, std::uint32_t& mode) = 0;
  virtual bool SetMode(StdStream stream, std::uint32_t mode) = 0;
  // SetConsoleCursorPosition, 0-based; refused for negative positions.
  virtual bool SetCursorPosition(std::int16_t x, std::int16_t y) = 0;
  // GetNumberOfConsoleInputEvents; 0 when standard input is no console.
  virtual std::uint32_t PendingInputCount() = 0;
  // ReadConsoleInputW: removes one record, waiting if none is there. False
  // when no input can come any more (standard input closed or at its end).
  virtual bool ReadInput(InputRecord& record) = 0;
  // Converts to the output code page (decided at the first write) and writes
  // to standard output at once. Throws EInOutError when the write fails.
  virtual void Write(std::u16string_view text) = 0;
  // MessageBeep(MB_OK), the default beep.
  virtual void Beep() = 0;
};

ConsoleDevice& SystemConsole();


// ---------------------------------------------------------------------------
// Editor services
// ---------------------------------------------------------------------------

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
inline constexpr bool kShellIsXdgOpen = false;
#else
inline constexpr bool kShellIsXdgOpen = true;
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
// ---------------------------------------------------------------------------
// Terminal input
// ---------------------------------------------------------------------------

// How the bytes a terminal sends become console input records. The POSIX
// console reads its terminal through these; they are plain logic over bytes,
// so both targets test them.
//
// A terminal delivers key presses only (no releases, no mouse records unless
// asked for). Enter arrives as CR or LF and gives U+000D. ESC alone is the
// Esc key (virtual-key code 0x1B, character U+001B); ESC followed by "[" or
// "O" begins the sequence of a cursor or function key, which is one key press
// without a character; ESC followed by anything else is the Esc key and the
// next byte is a key of its own (so an Esc typed just before another key is
// never lost).

// Reads one character of the terminal's codeset at the front of `bytes`:
// the number of bytes it takes, 0 when `bytes` ends inside it, -1 when the
// first byte begins no character.
using TerminalCharDecoder = int (*)(std::string_view bytes, char32_t& character);

// The decoder for UTF-8 terminals (strict: no overlongs, no surrogates).
int DecodeUtf8Character(std::string_view bytes, char32_t& character);

// Takes the key presses off the front of `bytes`, appends one record for
// each (two for a character beyond U+FFFF, one per UTF-16 code unit) and
// erases the bytes it used. With `settled` false it stops before a key whose
// bytes may still be on their way: an ESC that is the last byte, a sequence
// or a character that `bytes` ends inside of. With `settled` true (nothing
// more arrived in a short wait) such a tail is taken as it is: a lone ESC is
// the Esc key, an unfinished sequence one key press without a character, an
// unfinished character U+FFFD.
void DecodeTerminalKeys(std::string& bytes, bool settled, TerminalCharDecoder decodeChar,
                        std::vector<InputRecord>& records);

// Finds the terminal's cursor position report (ESC [ row ; column R) in
// `bytes` at or after `from`, removes it and gives the position, 1-based as
// the terminal reports it. False when no complete report is there.
bool TakeCursorReport(std::string& bytes, std::size_t from, int& row, int& column);

}  // namespace platform
