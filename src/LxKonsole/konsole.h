// LxKonsole: the one door of zscheck to the text console.
//
// Start-up (ConsoleStartup) fetches the standard handles, measures the
// console window once and switches on processed output and input. After that
// the module writes text in the console's code page (every write pushed out
// at once, CR LF line ends), reports and moves the cursor (1-based), reads
// keys, polls for Esc without waiting, asks one-key choices and writes the
// program banner.
//
// It rests only on the operations of platform::ConsoleDevice: the system's
// console, or a scripted fake in the tests (UseConsoleDevice).
//
// Error contract: a failed write raises EInOutError; every other failure of
// the console is ignored and leaves things as they were. When standard input
// can deliver nothing more, ReadKeyChar answers Esc instead of waiting.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
class ConsoleDevice;
}

// Module state, filled by ConsoleInit and held for the life of the process.
// True when the console reports no usable window (also when output is
// redirected); both sizes are then 0.
extern bool NoWindow;
extern std::int16_t WindowWidth;
extern std::int16_t WindowHeight;

// Runs once before the main program: ConsoleInit, processed output on,
// processed input on.
void ConsoleStartup();

// Fetches the handles and measures the window.
void ConsoleInit();

// Clears the processed-output bit of standard output when Raw is true, sets
// it when false. SetInputProcessing sets the processed-input bit when Enable
// is true. (The two take their flags in opposite senses.)
void SetOutputProcessing(bool Raw);
void SetInputProcessing(bool Enable);

// Writes text without a line end, pushed out at once.
void ConsoleWrite(const std::u16string& text);
// Writes text followed by CR LF in the same write.
void ConsoleWriteLn(const std::u16string& text);

// The cursor column and row, 1-based; 0 when NoWindow or when the console
// cannot tell (a terminal that does not answer the position request).
int CursorX();
int CursorY();
// Moves the cursor to a 1-based position; a position the console refuses
// (below 1) leaves the cursor where it is.
void GotoXY(int X, int Y);

// True when any input record is waiting.
bool KeyPending();
// Waits for a key press that gives a character and returns it (Enter gives
// U+000D, Esc U+001B). Other records are consumed and ignored.
char16_t ReadKeyChar();
// Consumes waiting input up to and including the first Esc key press and
// tells whether there was one; never waits.
bool EscapePressed();

// The one-key choice prompt: shows DefaultChoice (upper-cased) at the cursor,
// lets the user change it with the keys of Allowed, and returns the choice
// in upper case on Enter, or EscChoice (upper-cased) on Esc, which then
// shows in its place too where it is one of Allowed: the choice left
// standing is the answer taken. Writes no line end. The cursor goes back
// onto the shown choice after each one: to where it was drawn (also when
// the prompt filled its line), by a backspace where the console has a
// window but cannot tell its cursor. Without a window nothing is drawn
// over: the answer taken is written once at the end, if it is one of
// Allowed.
char16_t AskChoice(const std::u16string& Allowed, char16_t DefaultChoice, char16_t EscChoice);

// The default beep (MessageBeep(MB_OK)); on POSIX a BEL to a terminal and
// nothing to redirected output.
void ConsoleBeep();

// Writes the three banner lines: program file name, version and build tag;
// the notice with the years; the contact line.
void WriteBanner(const std::u16string& Years, const std::u16string& Version);

// The banner's settings.
extern const char16_t* const BuildTag;
extern const char16_t* const NoticeText;
extern const char16_t* const ContactEmail;
extern const char16_t* const ContactWeb;

// Hands the module another console (the tests' fake); returns the previous.
// Pass nullptr to go back to the system's console.
platform::ConsoleDevice* UseConsoleDevice(platform::ConsoleDevice* device);
