// The command-line options of a run, and their echo before the scan.
#pragma once

// Reads the command line into the run settings. False when no run takes
// place (the help screen, and for an unknown switch a message, was written).
bool ParseOptions();

// Writes the settings block.
void ShowSettings();
