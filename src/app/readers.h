// The readers: the files a scan finds are read and classified on reader
// threads, while the scan goes on walking, and their results come back in
// the order the scan found them. So every count, result line, log, console
// line and JSON record is the same as a scan that reads one file after the
// other would give.
//
// The scan hands each file over (Submit); a bounded ring of slots holds the
// files handed over and not yet reported, so the walk never runs far ahead
// of the reading and memory does not grow with the tree. The oldest file is
// handed back (to the report function given) as soon as it is read, and
// Finish hands back the rest: on the scan's thread, or where the run asks for
// it (reportAside), on a thread of their own, so that the scan's thread only
// walks. With one reader nothing runs beside the scan: each file is read and
// reported as it is handed over.
//
// Error contract: a failure while a file is read is its result (Fehler); an
// exception escaping a reader (memory aside, none can) or the report
// function is raised again on the scan's thread, by Submit or Finish, when
// that file's turn comes; no file is reported after it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/results.h"
#include "platform/directory.h"
#include "platform/file_identity.h"

// A file as the scan hands it over.
struct TReadJob {
  // Set for a plain file from a listing, opened in this directory under
  // `nameInDirectory`; else the file takes the full way by `openPath`, or
  // by its path where that is empty.
  std::shared_ptr<const platform::Directory> directory;
  std::u16string nameInDirectory;
  std::u16string openPath;
  // Fehler without a look, nothing opened: a list entry that names no file,
  // a name that no path may hold (Windows).
  bool namesNoFile = false;
  // The path and the relative path; the reader adds the kind and the facts.
  TFileResult result;
};

// How many readers a run starts with without /T: as many as the processor
// has hardware threads, at most kWarmReaders. While they wait on the device
// rather than compute (a cold cache, a share), more are added, up to
// kMostAdaptiveReaders: a device serves many reads at once faster than one
// after the other.
int DefaultReaderCount();
// A tree in the page cache is listed on one thread, which keeps about four
// readers busy; every reader more only contends with the others for the
// process's table of open files (15 readers took three times the wall time
// of 4, on 15 processors).
inline constexpr int kWarmReaders = 4;
inline constexpr int kMostAdaptiveReaders = 16;

// Whether `readers` readers are to be doubled, looked at over a while in
// which the process kept `busy` processors busy on average, of
// `processors`, and `waiting` files handed over were left to take: true
// while files wait and less than half of the processors the scan and its
// readers can use are busy, for the readers there wait on the device.
bool ReadersWaitOnDevice(double busy, unsigned processors, std::size_t readers,
                         std::size_t waiting);

// What the readers do with each file, fixed when they are made: no reader
// thread looks at the run's settings.
struct TReadSettings {
  // Readers beside the scan's own thread; 1 reads each file as it comes.
  int count = 1;
  // Add readers while the run waits on the device (without /T).
  bool adaptive = false;
  // Gather the facts of each file (file_facts.h), and its lines; with them
  // the code page of 8-bit text where `codePage` asks.
  bool facts = false;
  bool codePage = false;
  // Files never read nor reported, the run's own outputs, by identity
  // (TClassifyOptions::passOver).
  std::vector<platform::FileIdentity> passOver;
  // Takes each file read, in the order handed over: on the scan's thread,
  // or with `reportAside` on the readers' reporter (one thread, so the
  // reports never overlap), where the scan's thread touches nothing the
  // function does until Finish.
  std::function<void(const TFileResult&)> report;
  bool reportAside = false;
};

class TReaders {
 public:
  explicit TReaders(TReadSettings settings);
  ~TReaders();
  TReaders(const TReaders&) = delete;
  TReaders& operator=(const TReaders&) = delete;

  // Hands a file over; hands earlier ones back as their turn comes.
  void Submit(TReadJob job);
  // Hands back every file handed over, in order.
  void Finish();

  struct State;

 private:
  std::unique_ptr<State> state_;
};
