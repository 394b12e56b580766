// The files a run names: its list (/L) and its outputs (the result log, /J,
// the reports for CI of /R),
// each with the switch that names it, or standard input or output where the
// switch names none.
//
// Two of them that are one file would destroy each other: an output written
// over the list it is read from, the log renamed over the JSON file. So a
// run is refused before anything is opened when two of them are one file,
// by identity (platform/file_identity.h: links followed, a file still to be
// made by its place), and a scan passes the outputs over wherever it meets
// them, whatever the path that led there. Only regular files (and files
// still to be made) count: two streams on one terminal or pipe harm nothing.
// An output added to the run is one more entry of NamedFiles.
#pragma once

#include <string>
#include <vector>

#include "platform/file_identity.h"

struct TNamedFile {
  std::u16string switchName;  // "/L", "/E", "/J", "/R:sarif"
  std::u16string path;         // empty: standard input (the list) or output
  bool output;
};

// The files the run settings name, the list first, then the outputs.
std::vector<TNamedFile> NamedFiles();

// True when no two of the named files are one; else false, after the help
// and the message that the two switches do not go together.
bool NamedFilesApart();

// The outputs as a scan must pass them over, as they are now: the old log
// (the new one takes its place after the scan), the JSON file, the reports'
// files, and standard output where one of them goes there.
std::vector<platform::FileIdentity> OutputIdentities();
