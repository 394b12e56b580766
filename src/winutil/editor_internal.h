// The routines behind OpenInEditor (winutil/editor.h), open to the tests.
// Nothing outside winutil/ calls them.
//
// All of them run over EditorSystem(), EditorFileExists() and
// EditorProgramExists() (winutil/editor_system.h). The paths and lists they
// build are Windows texts on every target: "\" joins a directory and a
// name, ";" separates list entries.
//
// Error contract: results as described with each routine. GetProgramFilesDir
// and IsWindows64 raise EOSError (common/exceptions.h) for a registry value
// that is no text and for a failing WOW64 query; nothing here catches it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/editor_services.h"

// The time-out that never expires: all 32 bits set.
inline constexpr std::uint32_t kInfiniteTimeout = 0xFFFFFFFF;

// Appends "\" unless the text ends in one already; the empty text becomes "\".
std::u16string AddTrailingBackslash(const std::u16string& text);

// %SystemRoot%\System32\notepad.exe when it exists, else the first
// notepad.exe in a directory of the "path" variable, else empty.
std::u16string FindNotepad();

// %ProgramFiles%\Windows NT\Accessories\wordpad.exe when it exists, else the
// first WordPad.exe in a directory of WordPadSearchList(), else empty.
std::u16string FindWordPad();

// The directories searched for WordPad: the 32-bit accessories directory,
// the "path" variable, then three places below the registry's Program Files
// directory (each left out, separator included, when the registry gives
// nothing).
std::u16string WordPadSearchList();

// The Program Files directory as the registry records it, with a trailing
// backslash, or the empty string when the key or value is missing or empty.
std::u16string GetProgramFilesDir();

// True when the process is a 32-bit process running on 64-bit Windows.
bool IsWindows64();

// The first existing file Name in a directory of the ";"-separated DirList,
// joined as given (not normalised), or the empty string.
std::u16string SearchDirList(const std::u16string& Name, const std::u16string& DirList);

// Text in double quotes, inner double quotes doubled, when it holds a blank
// (U+0020); otherwise Text itself.
std::u16string QuoteIfSpaced(const std::u16string& Text);

// Raises the window with exactly this title; with Wait, returns only once no
// such window exists any more. False when there is none.
bool ActivateWindowByTitle(const std::u16string& Title, bool Wait);

// Starts the editor on the file. Without Wait through the shell, true
// whatever it reports; with Wait true only when the editor ended with code 0.
bool LaunchEditor(const std::u16string& EditorPath, const std::u16string& FileName, bool Wait);

// Asks the shell to open the file with its registered program; results as
// LaunchEditor.
bool OpenWithShell(const std::u16string& FileName, bool Wait);

// Starts ProgramPath (when empty: the program registered for FileName) on
// FileName and Arguments and waits up to Timeout milliseconds for it to end.
// True when it ended with exit code 0. ExitCode holds the failure code of the
// program look-up, the start's system error, the program's exit code, or 32
// (ProgramPath given) / the look-up's value when the wait failed.
bool RunAndWait(const std::u16string& FileName, std::uint32_t& ExitCode,
                const std::u16string& ProgramPath, const std::u16string& Arguments,
                const std::u16string& Directory, bool Hide, std::uint32_t Timeout);

// Polls the process every 25 ms until it has ended (true), its exit code
// cannot be read (false) or more than Timeout milliseconds have passed
// (false). The exit code is always asked at least once.
bool WaitForProcessEnd(platform::ProcessHandle Process, std::uint32_t Timeout);
