// The readers: the files a scan finds are read and classified on reader
// threads, while the scan goes on walking, and their results come back in
// the order the scan found them. So every count, result line, log, console
// line and JSON record is the same as a scan that reads one file after the
// other would give.
//
// The scan hands each file over (Submit); a bounded ring of slots holds the
// files handed over and not yet reported, so the walk never runs far ahead
// of the reading and memory does not grow with the tree. The oldest file is
// reported (ReportFile, on the scan's thread) as soon as it is read, and
// Finish reports the rest. With one reader nothing runs beside the scan:
// each file is read and reported as it is handed over.
//
// Error contract: a failure while a file is read is its result (Fehler); an
// exception escaping a reader (memory aside, none can) is raised again on
// the scan's thread when that file's turn comes.
#pragma once

#include <memory>
#include <string>

#include "app/results.h"
#include "platform/directory.h"

// A file as the scan hands it over.
struct TReadJob {
  // Set for a plain file from a listing, opened in this directory under
  // `nameInDirectory`; else the file takes the full way by its path.
  std::shared_ptr<const platform::Directory> directory;
  std::u16string nameInDirectory;
  // The path and the relative path; the reader adds the kind and the facts.
  TFileResult result;
  // Fehler without a look: a name that no path may hold (Windows).
  bool unreadable = false;
};

// How many readers a run has without /T: as many as the processor has
// hardware threads, at most 16.
int DefaultReaderCount();

class TReaders {
 public:
  explicit TReaders(int count);
  ~TReaders();
  TReaders(const TReaders&) = delete;
  TReaders& operator=(const TReaders&) = delete;

  // Hands a file over; reports earlier ones as their turn comes.
  void Submit(TReadJob job);
  // Reports every file handed over, in order.
  void Finish();

  struct State;

 private:
  std::unique_ptr<State> state_;
};
