// The status line of a long scan. A scan of a share or a cold disk can take
// minutes with nothing on the screen after "Prüfe Dateien..."; after 2
// seconds a line under it tells how many files are checked so far and which
// folder is being read, redrawn at most 10 times a second, and erased before
// the results are written, so that the screen at the end is the one a run
// without it leaves.
//
// Only on a console or terminal: never for output that is a file or a pipe,
// and never under /P, /Q or with JSON or a report on standard output, whose
// readers want their bytes alone. A console that cannot tell its cursor
// shows none, since the line could not be erased.
//
// Error contract: as the console's (a failed write raises EInOutError).
#pragma once

#include <cstdint>
#include <string>

// The scan begins: the clock starts, and whether the line is shown is
// decided.
void ProgressStart();
// Whether the line may be drawn in this scan, as ProgressStart decided.
bool ProgressShown();
// The scan reads this folder now.
void ProgressFolder(const std::u16string& path);
// Draws the line where it is due; called before every entry of the scan.
void ProgressTick();
// Erases the line, if one was drawn; the cursor stands where it stood after
// "Prüfe Dateien...".
void ProgressEnd();

// The display columns a text takes in a terminal: wide East Asian
// characters two, combining marks none, everything else one.
std::size_t DisplayColumns(std::u16string_view text);

// The status line for `files` checked in `folder`, cut from the folder's
// left ("…" in front) so that it takes fewer than `width` columns.
std::u16string ProgressLine(std::int32_t files, const std::u16string& folder, int width);
