// Showing a text file to the user in a desktop text editor.
#pragma once

#include <string>

// Raises an editor window that already shows a file of that name, or starts
// WordPad, Notepad or the shell's program for the file. With Wait, returns
// only when that window or program has gone. False when FileName does not
// exist (with Wait also when the started program failed).
bool OpenInEditor(const std::u16string& FileName, bool Wait);
