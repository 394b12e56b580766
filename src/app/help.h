// The help screen: what the program does, its syntax, the meaning of each
// argument and three examples, nineteen lines in all; then a block on the
// switches added since, with its own examples.
//
// In a console window the help pauses with a prompt and waits for a key
// whenever the next text would fill the window, so that nothing scrolls out
// of sight unread; redirected output and a run in check mode (/P) never
// pause.
#pragma once

#include <cstdint>
#include <string>

// Writes the help, after a beep when WithBeep is true (an unknown switch).
void ShowHelp(bool WithBeep);

// Writes one help text (it may hold CR LF pairs, one per line boundary).
// LineCount counts the lines written since the last pause: when this text
// would bring it to the window height less 2, the prompt and a key come
// first and the count starts again with this text's lines.
void HelpLine(const std::u16string& Text, std::int32_t& LineCount);
