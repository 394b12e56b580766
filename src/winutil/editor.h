// Showing a text file to the user in a desktop text editor.
//
// If an editor window that shows a file of the same name is open already, it
// is raised to the foreground instead of starting anything. Otherwise WordPad
// is started on the file, or Notepad when WordPad is not found, or, when
// neither is found, the shell is asked to open the file with whatever program
// is registered for it. Environment variables and one registry value are read
// only to locate the editors. Nothing is written to the console: the caller
// decides what the user reads.
//
// On POSIX neither an editor window nor a Windows editor is ever found, so
// the file goes to xdg-open (see platform::SystemEditorServices).
//
// Error contract: the result says whether something was raised or started
// (with Wait: and ended well). A registry value of the wrong type and a
// failing WOW64 query raise EOSError, which is not caught here.
#pragma once

#include <string>

// Raises an editor window that already shows a file of that name, or starts
// WordPad, Notepad or the shell's program for the file, and returns at once.
// With Wait, returns only when that window or program has gone. False when
// FileName does not exist (nothing else is then done), and with Wait also
// when the started program failed or ended with a non-zero exit code.
bool OpenInEditor(const std::u16string& FileName, bool Wait);
