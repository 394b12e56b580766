// LxKonsole: the one door of zscheck to the text console.
//
// Start-up (ConsoleStartup) fetches the standard handles, measures the window
// and sets the console modes. Afterwards the module writes text in the
// console's code page (every write pushed out at once), reports and moves the
// cursor, reads keys, polls for Esc without waiting, asks one-key choices and
// writes the program banner.
//
// Error contract: a failed write raises EInOutError; every other failure of
// the console is ignored, as the console leaves things as they were.
#pragma once

#include <cstdint>
#include <string>

// Runs once before the main program: ConsoleInit, processed output on,
// processed input on.
void ConsoleStartup();

// Writes text without a line end.
void ConsoleWrite(const std::u16string& text);
// Writes text followed by CR LF in the same write.
void ConsoleWriteLn(const std::u16string& text);

// True when an Esc key press was waiting in the console input; consumes the
// waiting input up to and including it, and never waits.
bool EscapePressed();

// Writes the three banner lines.
void WriteBanner(const std::u16string& years, const std::u16string& version);
