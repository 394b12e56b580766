#include "app/readers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "detect/classify.h"

namespace {

// Files handed over per reader that may wait in the ring: enough that a
// reader never runs dry while the scan lists a directory, few enough that
// the ring stays small.
constexpr std::size_t kSlotsPerReader = 64;

struct AlignedFree {
  void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t(64)); }
};
using ReadBufferPtr = std::unique_ptr<std::uint8_t[], AlignedFree>;

ReadBufferPtr NewReadBuffer() {
  return ReadBufferPtr(static_cast<std::uint8_t*>(
      ::operator new[](kClassifyChunkSize + 3, std::align_val_t(64))));
}

void Read(TReadJob& job, std::uint8_t* buffer, RangeRunner* ranges) {
  const bool facts = FactsWanted();
  TClassifyOptions options;
  options.facts = facts ? &job.result.facts : nullptr;
  options.countLines = facts;
  options.buffer = buffer;
  options.ranges = ranges;
  TFileResult& result = job.result;
  result.kind = job.directory != nullptr
                    ? ClassifyListedFile(*job.directory, job.nameInDirectory, result.path, options)
                    : ClassifyFile(result.path, options);
}

struct Slot {
  TReadJob job;
  bool done = false;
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
  return static_cast<int>(std::clamp(hardware, 1u, 16u));
}

struct TReaders::State {
  int count = 1;
  std::vector<Slot> ring;
  // Counters of files, never wrapped: the slot of file n is ring[n % size].
  std::size_t head = 0;   // the oldest not yet reported
  std::size_t tail = 0;   // the next to hand over
  std::size_t taken = 0;  // the next a reader takes
  bool stopping = false;
  std::mutex mutex;
  std::condition_variable work;      // a file or ranges to read, or the end
  std::condition_variable finished;  // the oldest file is read
  std::condition_variable rangesDone;  // every range of a large file is scanned
  std::vector<std::shared_ptr<RangeWork>> rangeWork;
  std::vector<std::thread> threads;

  Slot& At(std::size_t n) { return ring[n % ring.size()]; }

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

  // The helpers of one reader, for the large files it reads.
  class Helpers final : public RangeRunner {
   public:
    Helpers(State& state, std::uint8_t* buffer) : state_(state), buffer_(buffer) {}
    void ForEach(std::size_t count,
                 const std::function<void(std::size_t, std::uint8_t*)>& task) override {
      auto ranges = std::make_shared<RangeWork>();
      ranges->count = count;
      ranges->task = &task;
      std::unique_lock<std::mutex> lock(state_.mutex);
      state_.rangeWork.push_back(ranges);
      state_.work.notify_all();
      state_.HelpWith(*ranges, buffer_, lock);
      auto& list = state_.rangeWork;
      list.erase(std::remove(list.begin(), list.end(), ranges), list.end());
      state_.rangesDone.wait(lock, [&] { return ranges->done == ranges->count; });
    }

   private:
    State& state_;
    std::uint8_t* buffer_;
  };

  void ReaderLoop() {
    const ReadBufferPtr buffer = NewReadBuffer();
    Helpers helpers(*this, buffer.get());
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      work.wait(lock, [&] { return stopping || taken < tail || !rangeWork.empty(); });
      if (stopping) return;
      // A large file under way first: its reader waits for it.
      if (!rangeWork.empty()) {
        const std::shared_ptr<RangeWork> ranges = rangeWork.front();
        if (!HelpWith(*ranges, buffer.get(), lock)) {
          auto& list = rangeWork;
          list.erase(std::remove(list.begin(), list.end(), ranges), list.end());
        }
        continue;
      }
      const std::size_t n = taken++;
      Slot& slot = At(n);
      lock.unlock();
      try {
        Read(slot.job, buffer.get(), &helpers);
      } catch (...) {
        slot.failure = std::current_exception();
      }
      lock.lock();
      slot.done = true;
      if (n == head) finished.notify_one();
    }
  }

  // Reports the oldest file, waiting for it unless `wait` is false; false
  // when there is none, or it is not read yet and not to be waited for.
  bool ReportOldest(std::unique_lock<std::mutex>& lock, bool wait) {
    if (head == tail) return false;
    if (!At(head).done) {
      if (!wait) return false;
      finished.wait(lock, [&] { return At(head).done; });
    }
    Slot& slot = At(head);
    TFileResult result = std::move(slot.job.result);
    const std::exception_ptr failure = slot.failure;
    slot = Slot{};
    ++head;
    lock.unlock();
    if (failure) std::rethrow_exception(failure);
    ReportFile(result);
    lock.lock();
    return true;
  }
};

TReaders::TReaders(int count) : state_(std::make_unique<State>()) {
  state_->count = std::max(count, 1);
  if (state_->count == 1) return;
  state_->ring.resize(kSlotsPerReader * static_cast<std::size_t>(state_->count));
  for (int i = 0; i < state_->count; ++i) {
    state_->threads.emplace_back([this] { state_->ReaderLoop(); });
  }
}

TReaders::~TReaders() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
  }
  state_->work.notify_all();
  for (std::thread& thread : state_->threads) thread.join();
}

void TReaders::Submit(TReadJob job) {
  State& s = *state_;
  if (s.count == 1) {
    Read(job, nullptr, nullptr);
    ReportFile(job.result);
    return;
  }
  std::unique_lock<std::mutex> lock(s.mutex);
  while (s.tail - s.head == s.ring.size()) s.ReportOldest(lock, true);
  Slot& slot = s.At(s.tail);
  slot.job = std::move(job);
  ++s.tail;
  lock.unlock();
  s.work.notify_one();
  lock.lock();
  // What is read already goes out at once, so that the console follows the
  // scan closely.
  while (s.ReportOldest(lock, false)) {
  }
}

void TReaders::Finish() {
  State& s = *state_;
  if (s.count == 1) return;
  std::unique_lock<std::mutex> lock(s.mutex);
  while (s.ReportOldest(lock, true)) {
  }
}
