// The terminal of standard input in the program's hands, and the reading of
// key presses from it: the POSIX stand-ins for the Win32 console's input
// modes and input records. Shared by the POSIX console files only.
//
// Valid on Linux with glibc. All state is process-wide, because the terminal
// is, and the signal handlers that give it back reach it from anywhere.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/terminal_keys.h"

namespace platform::posix {

// ---------------------------------------------------------------------------
// Modes (terminal_modes.cpp)
// ---------------------------------------------------------------------------

// Takes the terminal of standard input over, once per process: saves its
// settings, switches it to non-canonical input without echo (signal keys as
// they were), and sees to it that the saved settings come back on every way
// out (return from main, exit, each signal of EndingSignals(), and SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGSYS as the last act before dying of
// one) and while the program is stopped (SIGTSTP), taking its own settings
// again when it continues in the foreground. A signal that does not have its
// default action at that point is left as it is. Does nothing when standard input is no
// terminal; a program started in the background takes the terminal only
// once it is continued in the foreground.
void TakeOverTerminal();

// True while standard input is a terminal in the program's settings, that
// is, the program owns it and runs in its foreground.
bool TerminalInHand();

// True when standard output is the very terminal that was taken over.
bool OutputIsTheTerminal();

// The processed-input bit of the console mode stands for the terminal's
// signal keys (ISIG: Ctrl+C ends the program instead of arriving as a key),
// the processed-output bit for its output processing (OPOST). Both are the
// program's settings of the terminal that was taken over; without one, they
// fail. Output processing is changed only when standard output is that same
// terminal, so that whatever is changed is also given back.
bool GetSignalKeys(bool& on);
bool SetSignalKeys(bool on);
bool GetOutputProcessing(bool& on);
bool SetOutputProcessing(bool on);

// ---------------------------------------------------------------------------
// Characters (text.cpp)
// ---------------------------------------------------------------------------

// Reads one character of the locale's codeset at the front of `bytes`, by the
// contract of TerminalCharDecoder.
int DecodeLocaleCharacter(std::string_view bytes, char32_t& character);

// ---------------------------------------------------------------------------
// Key input (console_input.cpp)
// ---------------------------------------------------------------------------

// Input records from standard input: key presses decoded from the terminal's
// bytes, or, when standard input is no terminal, one key press per character
// read from it.
class KeyInput {
 public:
  // The number of records waiting, without waiting for any; 0 when standard
  // input is not a terminal in hand, so that no poll ever consumes piped
  // input or reads the input of a shell the program runs beside.
  std::uint32_t Pending();

  // Removes one record, waiting for it if none is there. False when no input
  // can come any more (end of a file or pipe, a closed standard input, a
  // terminal hung up).
  bool Read(InputRecord& record);

  // Asks the terminal where its cursor stands (ESC [6n) and waits a short
  // time for the answer; the keys that arrive meanwhile stay waiting. False
  // when standard input and output are not the terminal in hand, when TERM
  // is unset, empty or "dumb" (nothing is asked then), or when no answer
  // came in time.
  bool QueryCursor(std::int16_t& x, std::int16_t& y);

 private:
  bool ReadTerminal(InputRecord& record);
  bool ReadCharacter(InputRecord& record);
  // Turns the character at the front of bytes_ into records; false when
  // bytes_ ends inside it and the rest may still come.
  bool TakeCharacter();
  // Appends what the terminal has sent, waiting up to timeoutMs (-1 without
  // end); false when nothing arrived.
  bool Receive(int timeoutMs);
  void Decode(bool settled);

  std::string bytes_;                 // received, not yet decoded
  std::deque<InputRecord> records_;   // decoded, not yet handed out
  bool ended_ = false;                // standard input can deliver nothing more
};

}  // namespace platform::posix
