// The program's entry and the fixed sequence of one run.
//
// ProgramMain is the one place where a failure of the run is caught: it beeps
// and prints the exception's class name and message. The process ends with
// exit code 0, unless the check mode (/P) tells a script the outcome in the
// exit status (check_mode.h).
#pragma once

#include <cstdint>

// The process error mode in force when the program started.
extern std::uint32_t SavedErrorMode;

// Sets the process error mode back to SavedErrorMode; runs once at exit.
void RestoreErrorMode();

// Resets the run settings and prints the banner between two empty lines.
void InitRun();

// Echoes the settings, scans the current directory (or its tree) and reports.
void RunCheck();

// The whole program, from the process's and the console's start-up on, with
// the arguments main was given; returns the exit code (0 without /P).
int ProgramMain(int argc, char** argv);
