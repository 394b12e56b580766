#include "app/readers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "detect/classify.h"
#include "detect/code_page.h"
#include "platform/process.h"

namespace {

// Files handed over per reader that may wait in the ring: enough that a
// reader never runs dry while the scan lists a directory, few enough that
// the ring stays small.
constexpr std::size_t kSlotsPerReader = 64;

// How often an idle reader looks for the next file before it sleeps.
constexpr int kPatience = 200;

struct AlignedFree {
  void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t(64)); }
};
using ReadBufferPtr = std::unique_ptr<std::uint8_t[], AlignedFree>;

ReadBufferPtr NewReadBuffer() {
  return ReadBufferPtr(static_cast<std::uint8_t*>(
      ::operator new[](kClassifyChunkSize + 3, std::align_val_t(64))));
}

void Read(TReadJob& job, bool facts, bool codePage,
          const std::vector<platform::FileIdentity>& passOver, std::uint8_t* buffer,
          RangeRunner* ranges) {
  TClassifyOptions options;
  options.passOver = &passOver;
  options.passedOver = &job.result.passedOver;
  options.facts = facts ? &job.result.facts : nullptr;
  options.guessCodePage = codePage;
  options.buffer = buffer;
  options.ranges = ranges;
  TFileResult& result = job.result;
  if (job.namesNoFile) {
    result.kind = ckError;
  } else if (job.directory != nullptr) {
    result.kind = ClassifyListedFile(*job.directory, job.nameInDirectory, result.path, options);
  } else {
    result.kind = ClassifyFile(job.openPath.empty() ? result.path : job.openPath, options);
  }
}

struct Slot {
  TReadJob job;
  std::atomic<bool> done{false};
  std::exception_ptr failure;
};

// The ranges of one large file, which every idle reader helps to scan.
struct RangeWork {
  std::size_t count = 0;
  const std::function<void(std::size_t, std::uint8_t*)>* task = nullptr;
  std::atomic<std::size_t> next{0};  // the next range to take
  std::size_t done = 0;              // ranges scanned, under the mutex
};

}  // namespace

int DefaultReaderCount() {
  const unsigned hardware = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(hardware, 1u, static_cast<unsigned>(kWarmReaders)));
}

bool ReadersWaitOnDevice(double busy, unsigned processors, std::size_t readers,
                         std::size_t waiting) {
  // One processor for the scan and one for each reader, at most as many as
  // there are: a warm run on many processors keeps its few readers busy,
  // though most processors are idle.
  const double usable = std::min(std::max(processors, 1u), static_cast<unsigned>(readers + 1));
  return waiting >= readers && busy < 0.5 * usable;
}

// The slots are handed from the scan to the readers and back through
// atomic counters and flags, without a lock: the scan publishes file n by
// moving `tail` past it, a reader takes it by moving `taken`, and marks it
// `done`. The lock and the condition variables serve only a thread that
// has nothing to do and sleeps, and the ranges of large files.
struct TReaders::State {
  int count = 1;
  // Readers may be added up to `most` while they wait on the device.
  bool adaptive = false;
  int most = 1;
  std::chrono::steady_clock::time_point lastLook;
  double lastCpu = 0;
  bool facts = false;
  bool codePage = false;
  std::vector<platform::FileIdentity> passOver;
  std::function<void(const TFileResult&)> report;
  // The ring, in pieces of kSlotsPerReader slots, each made when the scan
  // first hands a file to one of its slots: a run over one file pays for
  // one piece rather than for room for the most readers.
  std::vector<std::unique_ptr<Slot[]>> ring;
  std::size_t size = 0;
  // Counters of files, never wrapped: the slot of file n is slot n % size
  // of the ring.
  std::size_t head = 0;               // the oldest not yet reported (the scan's)
  std::atomic<std::size_t> tail{0};   // the next to hand over
  std::atomic<std::size_t> taken{0};  // the next a reader takes
  std::atomic<bool> stopping{false};
  std::atomic<int> sleepers{0};        // readers asleep for want of work
  std::atomic<bool> scanWaits{false};  // the scan sleeps until the oldest is read
  // With a reporter of their own (TReadSettings::reportAside), the files are
  // reported on its thread: `reported` takes the place of `head`, and the
  // scan waits only for room in the ring.
  bool reportAside = false;
  std::thread reporter;
  std::atomic<std::size_t> reported{0};
  std::atomic<bool> reporterWaits{false};  // asleep until the oldest is read
  std::atomic<bool> scanWaitsForRoom{false};
  std::atomic<bool> allHandedOver{false};
  std::atomic<bool> reportFailed{false};
  std::exception_ptr reportFailure;  // the reporter's, read once reportFailed
  std::condition_variable reporterWake;
  std::condition_variable roomMade;
  // The processor time the reporter has used, as it last looked, which the
  // growth of the readers leaves out: a reporter that caught up with the
  // readers of a cold tree turns while it waits, and that is no work of
  // theirs.
  std::atomic<double> reporterCpu{0};
  std::mutex mutex;
  std::condition_variable work;        // a file or ranges to read, or the end
  std::condition_variable finished;    // the oldest file is read
  std::condition_variable rangesDone;  // every range of a large file is scanned
  std::condition_variable rangesWait;  // ranges for the range helpers, or the end
  std::vector<std::shared_ptr<RangeWork>> rangeWork;  // under the lock
  std::atomic<std::size_t> rangeWorkCount{0};
  std::vector<std::thread> threads;
  // Threads that scan the ranges of large files and read no file: a large
  // file is scanned by as many threads as there are processors, while more
  // readers of files would only contend for the table of open files.
  std::vector<std::thread> rangeHelpers;

  Slot& At(std::size_t n) {
    const std::size_t i = n % size;
    return ring[i / kSlotsPerReader][i % kSlotsPerReader];
  }
  // Makes the piece that holds the slot of file n, before n is handed over.
  void MakeSlot(std::size_t n) {
    std::unique_ptr<Slot[]>& piece = ring[n % size / kSlotsPerReader];
    if (!piece) piece = std::make_unique<Slot[]>(kSlotsPerReader);
  }

  // Scans ranges of `work` until none is left; false when there was none.
  bool HelpWith(RangeWork& ranges, std::uint8_t* buffer, std::unique_lock<std::mutex>& lock) {
    bool helped = false;
    for (;;) {
      const std::size_t i = ranges.next++;
      if (i >= ranges.count) return helped;
      lock.unlock();
      (*ranges.task)(i, buffer);
      lock.lock();
      helped = true;
      if (++ranges.done == ranges.count) rangesDone.notify_all();
    }
  }

  void Unlist(const std::shared_ptr<RangeWork>& ranges) {
    rangeWork.erase(std::remove(rangeWork.begin(), rangeWork.end(), ranges), rangeWork.end());
    rangeWorkCount = rangeWork.size();
  }

  // The helpers of one reader, for the large files it reads.
  // A reader's helpers use its buffer; the scan's thread gets one, and the
  // readers started, when it first reads a large file itself.
  class Helpers final : public RangeRunner {
   public:
    Helpers(State& state, std::uint8_t* buffer) : state_(state), buffer_(buffer) {}
    void ForEach(std::size_t count,
                 const std::function<void(std::size_t, std::uint8_t*)>& task) override {
      if (buffer_ == nullptr) {
        own_ = NewReadBuffer();
        buffer_ = own_.get();
        state_.Start();
      }
      state_.StartRangeHelpers(count);
      auto ranges = std::make_shared<RangeWork>();
      ranges->count = count;
      ranges->task = &task;
      std::unique_lock<std::mutex> lock(state_.mutex);
      state_.rangeWork.push_back(ranges);
      state_.rangeWorkCount = state_.rangeWork.size();
      state_.work.notify_all();
      state_.rangesWait.notify_all();
      state_.HelpWith(*ranges, buffer_, lock);
      state_.Unlist(ranges);
      state_.rangesDone.wait(lock, [&] { return ranges->done == ranges->count; });
    }

   private:
    State& state_;
    std::uint8_t* buffer_;
    ReadBufferPtr own_;
  };

  // Whoever waits for the oldest file is woken once it is read.
  void MarkDone(Slot& slot) {
    slot.done.store(true);
    if (scanWaits.load() || reporterWaits.load()) {
      std::lock_guard<std::mutex> lock(mutex);
      finished.notify_one();
      reporterWake.notify_one();
    }
  }

  bool WorkWaits() { return taken.load() < tail.load() || rangeWorkCount.load() > 0; }

  void ReaderLoop() {
    const ReadBufferPtr buffer = NewReadBuffer();
    Helpers helpers(*this, buffer.get());
    while (!stopping) {
      // A large file under way first: its reader waits for it.
      if (rangeWorkCount.load() > 0) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!rangeWork.empty()) {
          const std::shared_ptr<RangeWork> ranges = rangeWork.front();
          if (!HelpWith(*ranges, buffer.get(), lock)) Unlist(ranges);
        }
        continue;
      }
      std::size_t n = taken.load();
      if (n < tail.load()) {
        if (!taken.compare_exchange_weak(n, n + 1)) continue;
        Slot& slot = At(n);
        try {
          Read(slot.job, facts, codePage, passOver, buffer.get(), &helpers);
        } catch (...) {
          slot.failure = std::current_exception();
        }
        MarkDone(slot);
        continue;
      }
      // Nothing to do: the scan is about to hand the next file over, as a
      // rule, so a moment's wait costs less than sleeping and being woken;
      // only after that, sleep until it comes.
      bool came = false;
      for (int i = 0; i < kPatience && !came; ++i) {
        std::this_thread::yield();
        came = WorkWaits() || stopping.load();
      }
      if (came) continue;
      std::unique_lock<std::mutex> lock(mutex);
      ++sleepers;
      work.wait(lock, [&] { return stopping.load() || WorkWaits(); });
      --sleepers;
    }
  }

  // Scans ranges while any are listed, and sleeps while none are.
  void RangeHelperLoop() {
    const ReadBufferPtr buffer = NewReadBuffer();
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
      if (rangeWork.empty()) {
        rangesWait.wait(lock, [&] { return stopping.load() || !rangeWork.empty(); });
        continue;
      }
      const std::shared_ptr<RangeWork> ranges = rangeWork.front();
      if (!HelpWith(*ranges, buffer.get(), lock)) Unlist(ranges);
    }
  }

  // Without /T, the first large file starts range helpers, so that with
  // the readers and the thread that reads it there are as many threads on
  // its `ranges` as processors, up to kMostAdaptiveReaders. Called by the
  // thread that reads the file, with the lock not held.
  void StartRangeHelpers(std::size_t ranges) {
    if (!adaptive) return;
    std::call_once(rangeHelpersStarted, [&] {
      const std::size_t processors = std::min(std::max(std::thread::hardware_concurrency(), 1u),
                                              static_cast<unsigned>(kMostAdaptiveReaders));
      const std::size_t wanted = std::min(processors, ranges);
      const std::size_t working = static_cast<std::size_t>(count) + 1;
      try {
        for (std::size_t i = working; i < wanted; ++i) {
          rangeHelpers.emplace_back([this] { RangeHelperLoop(); });
        }
      } catch (const std::system_error&) {
        // No thread to spare: the ones there scan the ranges.
      }
    });
  }
  std::once_flag rangeHelpersStarted;

  // The scan's thread reads files too, through the program's own buffer, and
  // with the readers' help for large files.
  std::unique_ptr<Helpers> scanHelpers;

  // The readers are started only once a second file waits, or the scan's
  // thread meets a large one: a run over a single file that is decided in
  // its first bytes costs no thread.
  bool started = false;
  void Start() {
    if (started) return;
    started = true;
    for (int i = 0; i < count && AddReader(i == 0 && codePage); ++i) {
    }
    lastLook = std::chrono::steady_clock::now();
    lastCpu = WorkCpuSeconds();
  }

  // The processor time of the scan and its readers.
  double WorkCpuSeconds() const { return platform::ProcessCpuSeconds() - reporterCpu.load(); }

  // Doubles the readers while they wait on the device (a cold cache, a
  // share): a device serves many reads at once faster than a few. Doubling
  // reaches the most readers within a few looks, early in a cold scan of a
  // second; adding one a look would take most of it. A warm run keeps its
  // readers busy and never grows; what grows stays until the scan ends.
  // Looked at every 20 ms, by the scan's thread.
  void MaybeGrow() {
    if (!adaptive || !started || static_cast<int>(threads.size()) >= most) return;
    const auto now = std::chrono::steady_clock::now();
    const double wall = std::chrono::duration<double>(now - lastLook).count();
    if (wall < 0.02) return;
    const double cpu = WorkCpuSeconds();
    const double busy = (cpu - lastCpu) / wall;  // processors in use, on average
    lastLook = now;
    lastCpu = cpu;
    const std::size_t waiting = tail.load() - taken.load();
    if (ReadersWaitOnDevice(busy, std::thread::hardware_concurrency(), threads.size(), waiting)) {
      const std::size_t target = std::min(2 * threads.size(), static_cast<std::size_t>(most));
      while (threads.size() < target && AddReader(false)) {
      }
    }
  }

  // Adds a reader; false where the process may have no thread more (at its
  // limit of threads): then none is added any more, and the scan's thread
  // reads what no reader takes, as it does while it waits. The first reader
  // of a run that guesses code pages builds the guess's tables first, while
  // the scan hands the first files over: built by whichever reader met the
  // first 8-bit file, they kept the readers that met the next ones waiting
  // on them, and the scan waiting on the oldest file (2 ms on the tree).
  bool AddReader(bool prepareCodePages) {
    try {
      threads.emplace_back([this, prepareCodePages] {
        if (prepareCodePages) PrepareCodePageGuess();
        ReaderLoop();
      });
      return true;
    } catch (const std::system_error&) {
      most = static_cast<int>(threads.size());
      return false;
    }
  }

  // Reads one file handed over that no reader has taken yet, on the scan's
  // thread; false when there is none.
  bool ReadOneHere() {
    std::size_t n = taken.load();
    while (n < tail.load()) {
      if (taken.compare_exchange_weak(n, n + 1)) {
        Slot& slot = At(n);
        try {
          Read(slot.job, facts, codePage, passOver, nullptr, scanHelpers.get());
        } catch (...) {
          slot.failure = std::current_exception();
        }
        MarkDone(slot);
        return true;
      }
    }
    return false;
  }

  // Whether the reporter has the oldest file to report, or nothing more to
  // wait for.
  bool ReporterMayGo(std::size_t n) {
    return (n < tail.load() && At(n).done.load()) || allHandedOver.load() || stopping.load();
  }

  // Reports the files in order as they are read, until every file handed
  // over is reported, the scan stops, or a report fails: its failure is
  // raised again on the scan's thread.
  void ReporterLoop() {
    for (;;) {
      const std::size_t n = reported.load();
      if (stopping.load() || (allHandedOver.load() && n == tail.load())) return;
      if (n == tail.load() || !At(n).done.load()) {
        reporterCpu.store(platform::ThreadCpuSeconds());
        bool came = false;
        for (int i = 0; i < kPatience && !came; ++i) {
          std::this_thread::yield();
          came = ReporterMayGo(n);
        }
        if (came) continue;
        std::unique_lock<std::mutex> lock(mutex);
        reporterWaits = true;
        reporterWake.wait_for(lock, std::chrono::milliseconds(20),
                              [&] { return ReporterMayGo(n); });
        reporterWaits = false;
        continue;
      }
      Slot& slot = At(n);
      TFileResult result = std::move(slot.job.result);
      const std::exception_ptr failure = slot.failure;
      slot.job = TReadJob{};
      slot.failure = nullptr;
      slot.done.store(false);
      reported.store(n + 1);
      if (scanWaitsForRoom.load()) {
        std::lock_guard<std::mutex> lock(mutex);
        roomMade.notify_one();
      }
      try {
        if (failure) std::rethrow_exception(failure);
        report(result);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        reportFailure = std::current_exception();
        reportFailed = true;
        roomMade.notify_one();
        return;
      }
    }
  }

  void RaiseReportFailure() {
    if (!reportFailed.load()) return;
    if (reporter.joinable()) reporter.join();
    std::rethrow_exception(reportFailure);
  }

  // The reporter starts with the readers, so that a run over one file costs
  // no thread; where no thread is left for it, the scan's thread reports,
  // as nothing is reported before.
  void StartReporter() {
    if (reporter.joinable()) return;
    try {
      reporter = std::thread([this] { ReporterLoop(); });
    } catch (const std::system_error&) {
      reportAside = false;
      head = reported.load();
    }
  }

  // Waits until the ring has room for one more file, reading files itself
  // while any is left untaken, as the reporter reports.
  void WaitForRoom() {
    while (tail.load() - reported.load() == size) {
      RaiseReportFailure();
      if (ReadOneHere()) continue;
      {
        std::unique_lock<std::mutex> lock(mutex);
        scanWaitsForRoom = true;
        roomMade.wait_for(lock, std::chrono::milliseconds(20), [&] {
          return tail.load() - reported.load() < size || reportFailed.load();
        });
        scanWaitsForRoom = false;
      }
      MaybeGrow();
    }
  }

  // Reports the oldest file if it is read; false when there is none, or it
  // is not read yet and `wait` is false. Rather than wait, the scan's thread
  // reads files itself while any is left untaken.
  bool ReportOldest(bool wait) {
    if (head == tail.load()) return false;
    Slot& slot = At(head);
    while (wait && !slot.done.load() && ReadOneHere()) {
    }
    if (!slot.done.load()) {
      if (!wait) return false;
      std::unique_lock<std::mutex> lock(mutex);
      scanWaits = true;
      while (!finished.wait_for(lock, std::chrono::milliseconds(20),
                                [&] { return slot.done.load(); })) {
        lock.unlock();
        MaybeGrow();
        lock.lock();
      }
      scanWaits = false;
    }
    TFileResult result = std::move(slot.job.result);
    const std::exception_ptr failure = slot.failure;
    slot.job = TReadJob{};
    slot.failure = nullptr;
    slot.done.store(false);
    ++head;
    if (failure) std::rethrow_exception(failure);
    report(result);
    return true;
  }
};

TReaders::TReaders(TReadSettings settings) : state_(std::make_unique<State>()) {
  state_->count = std::max(settings.count, 1);
  state_->adaptive = settings.adaptive;
  state_->most = settings.adaptive ? std::max(state_->count, kMostAdaptiveReaders) : state_->count;
  state_->facts = settings.facts;
  state_->codePage = settings.codePage;
  state_->passOver = std::move(settings.passOver);
  state_->report = std::move(settings.report);
  if (state_->count == 1 && !state_->adaptive) return;
  state_->reportAside = settings.reportAside;
  // The ring has room for the most readers the run may get.
  state_->size = kSlotsPerReader * static_cast<std::size_t>(state_->most);
  state_->ring.resize(static_cast<std::size_t>(state_->most));
  state_->scanHelpers = std::make_unique<State::Helpers>(*state_, nullptr);
}

TReaders::~TReaders() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
  }
  state_->work.notify_all();
  state_->rangesWait.notify_all();
  state_->reporterWake.notify_all();
  for (std::thread& thread : state_->threads) thread.join();
  for (std::thread& thread : state_->rangeHelpers) thread.join();
  if (state_->reporter.joinable()) state_->reporter.join();
}

void TReaders::Submit(TReadJob job) {
  State& s = *state_;
  if (s.count == 1 && !s.adaptive) {
    Read(job, s.facts, s.codePage, s.passOver, nullptr, nullptr);
    s.report(job.result);
    return;
  }
  s.MaybeGrow();
  if (s.reportAside) {
    s.RaiseReportFailure();
    s.WaitForRoom();
    if (s.tail.load() > s.reported.load()) {
      s.Start();
      s.StartReporter();
    }
  }
  if (!s.reportAside) {
    while (s.tail.load() - s.head == s.size) s.ReportOldest(true);
    if (s.tail.load() > s.head) s.Start();
  }
  s.MakeSlot(s.tail.load());
  s.At(s.tail.load()).job = std::move(job);
  ++s.tail;
  if (s.sleepers.load() > 0) {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.work.notify_one();
  }
  // What is read already goes out at once, so that the console follows the
  // scan closely.
  if (s.reportAside) return;
  while (s.ReportOldest(false)) {
  }
}

void TReaders::Finish() {
  State& s = *state_;
  if (s.count == 1 && !s.adaptive) return;
  if (s.reportAside && !s.reporter.joinable()) {
    // One file handed over, or none: reported here.
    s.reportAside = false;
    s.head = s.reported.load();
  }
  if (s.reportAside) {
    while (s.ReadOneHere()) {
    }
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      s.allHandedOver = true;
    }
    s.reporterWake.notify_all();
    if (s.reporter.joinable()) s.reporter.join();
    s.RaiseReportFailure();
    return;
  }
  while (s.ReportOldest(true)) {
  }
}
