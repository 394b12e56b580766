// The process: its start-up, its command line, its current directory and
// its own path.
//
// Error contract: CurrentDirectory raises EOSError (common/exceptions.h)
// when the system has no current directory to give (it was removed); the
// others cannot fail within a run (ProgramPath falls back to the bare
// program name). Memory that runs out raises std::bad_alloc.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace platform {

// Prepares the process and keeps the command-line arguments the C runtime
// hands to main for CommandLine (Windows reads its own command line
// instead). On POSIX a standard stream that the caller closed is reopened on
// /dev/null, so that its number is never reused for a file being read or
// for the log; a write to a closed pipe or beyond the file-size limit fails
// as a write error instead of killing the process by a signal. Memory that
// runs out while the arguments are kept raises std::bad_alloc.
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

// The arguments after the program's name as the system splits them: on
// Windows by CommandLineToArgvW, the rules every other program goes by, on
// POSIX the argument vector. For arguments that must reach the program
// exactly as a caller gave them (files for /D), never cut again.
std::vector<std::u16string> SystemArguments();

// SetErrorMode: sets the critical-error mode and returns the previous one. On
// POSIX there are no critical-error boxes; the value is only kept.
inline constexpr std::uint32_t kFailCriticalErrors = 1;
std::uint32_t SetCriticalErrorMode(std::uint32_t mode);

// Keeps standard output for the data the program writes for other programs
// (JSON Lines, WriteStandardOutput) and sends everything the console writes
// to standard error from now on, byte for byte as it would have gone to
// standard output. Called before the console starts.
void DivertConsoleToStandardError();

// Standard input carries data that the program reads to its end (a list of
// files): the console leaves it alone, takes no terminal over and reads no
// key from it. Called before the console starts.
void KeepStandardInputAsData();

// True when the caller started the program with standard output closed
// (`>&-`): on POSIX it was put on /dev/null at start-up, and data meant for
// it would be lost without a word.
bool StandardOutputClosed();

// Writes data bytes to standard output (the one kept by
// DivertConsoleToStandardError, else the process's own), not through the
// console and its code page. kNone only when every byte was taken.
SysError WriteStandardOutput(std::string_view bytes);

// The current directory as an absolute path (GetCurrentDirectoryW, getcwd).
std::u16string CurrentDirectory();

// The running program's own full path (GetModuleFileNameW, /proc/self/exe).
std::u16string ProgramPath();

// The processor time all threads of the process have used so far, in
// seconds (GetProcessTimes, CLOCK_PROCESS_CPUTIME_ID); 0 where the system
// cannot tell.
double ProcessCpuSeconds();
// The same for the calling thread alone (GetThreadTimes,
// CLOCK_THREAD_CPUTIME_ID).
double ThreadCpuSeconds();

// Where the result log lies when no /E names one: beside the program, named
// after it with ".log". On POSIX a program installed in a system directory
// (below /usr, /bin, /sbin or /opt), where users may not write and a file
// left there belongs to no package, keeps it in the user's state folder
// instead: $XDG_STATE_HOME/zscheck/ (~/.local/state/zscheck/ where that is
// unset or not absolute), under the same name.
std::u16string DefaultLogPath();

// Makes the folders of the default log in the user's state folder that do
// not exist yet, when `logPath` is that log; for any other path, and on
// Windows, nothing. A folder that cannot be made shows when the log is
// written.
void PrepareLogFolder(const std::u16string& logPath);

}  // namespace platform
