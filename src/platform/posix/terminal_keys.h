// How the bytes a terminal sends become console input records: plain logic
// over bytes, used by the POSIX console only.
//
// Error contract: none; bytes that begin no character or key become U+FFFD
// or a key press without a character, never a failure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console_device.h"

namespace platform {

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
