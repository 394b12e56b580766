// The command-line options of a run, and their echo before the scan.
//
// The command line holds wildcard masks (file items) and switches that begin
// with "/" (the letter after it in either case):
//   /E[:]Logdatei  the result log; ".log" is added to a name without an
//                  extension. Without it the log lies beside the program.
//   /F[:]Letters   the kinds to list: T Text, U Unicode, R RTF, 8 UTF-8,
//                  B UTF-8-BOM; unreadable files are always listed.
//   /V             also search all subdirectories.
//   /? or /H       the help screen, and no run.
// The switches added since (/P, /I, /L, /J, /T, ...) are the rows of one
// table (switches.h), which says how each takes its value and what it does.
// Switches are taken in command-line order, the early ones of that table
// (/P, /L) before all others; the first help request, unknown switch or value
// that is not allowed ends the reading, and so does a pair of switches that
// do not go together, once all are read. On POSIX, where "/" is also the
// path delimiter, /E and the added switches whose value is a path take the
// rest of their argument (/E:/tmp/result.log).
#pragma once

#include <string>
#include <vector>

// Reads the process's command line into the run settings. False when no run
// takes place (the help screen, and for an unknown switch a message, was
// written).
bool ParseOptions();

// The same over the given arguments (the program's own name not among them),
// read exactly as if they were the command line.
bool ParseOptions(const std::vector<std::u16string>& Arguments);

// Writes the settings block.
void ShowSettings();

// Readies the standard streams for what the command line asks before the
// console starts: JSON output to standard output (/J, /J:-) sends the
// console to standard error, from the banner on; a list on standard input
// (/L, /L:-) keeps the console off it. The last /J and /L decide.
void PrepareStandardStreams();
