// Stand-ins for a file and for the readers in the tests of the streamed and
// the ranged classification.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "detect/classify_ranges.h"
#include "detect/classify_stream.h"

// A string the caller keeps, handed out in order and by offset; reads past
// `available` fail, as they do on a file that shrank while it was read.
class TMemorySource final : public ByteSource, public PositionalSource {
 public:
  explicit TMemorySource(const std::string& data, std::size_t available = std::string::npos)
      : data_(data), available_(std::min(available, data.size())) {}
  TMemorySource(std::string&&, std::size_t = 0) = delete;

  bool ReadFully(std::uint8_t* to, std::size_t count) override {
    if (!ReadAt(at_, to, count)) return false;
    at_ += count;
    return true;
  }
  bool ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t count) override {
    if (offset + count > available_) return false;
    std::memcpy(to, data_.data() + offset, count);
    return true;
  }

 private:
  const std::string& data_;
  std::size_t available_;
  std::uint64_t at_ = 0;
};

// Runs the tasks one after the other, first to last or last to first, each
// with a buffer of its own.
class TRangesInOrder final : public RangeRunner {
 public:
  TRangesInOrder(std::size_t chunk, bool reversed) : chunk_(chunk), reversed_(reversed) {}
  void ForEach(std::size_t count,
               const std::function<void(std::size_t, std::uint8_t*)>& task) override {
    std::vector<std::uint8_t> buffer(chunk_ + 3);
    for (std::size_t k = 0; k < count; ++k) task(reversed_ ? count - 1 - k : k, buffer.data());
  }

 private:
  std::size_t chunk_;
  bool reversed_;
};
