// Lines kept until the end of a run in little memory: the check mode's
// report of the files that break its rules, which comes after the summary.
//
// Each line is stored as the number of code units it shares with the line
// before it and the rest of it in UTF-8 (a lone surrogate in three bytes of
// its own, as WTF-8 does), appended to blocks of a fixed size. The lines of
// one tree or one list share most of their paths, so that a million of them
// take a few bytes each rather than a string each; they come back exactly as
// they went in, in order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TCompactLines {
 public:
  void push_back(const std::u16string& line);
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Hands every line to `take`, in the order they came.
  void ForEach(const std::function<void(const std::u16string&)>& take) const;

 private:
  std::vector<std::string> blocks_;
  std::u16string last_;
  // The record being made, kept for its capacity.
  std::string record_;
  std::size_t count_ = 0;
};
