// How a sample of 8-bit text reads in each code page, for the guess of its
// code page (code_page.h).
//
// A reading of the sample in one page scores the sum of the natural
// logarithms of how likely a character of text is each character the bytes
// above 0x7F stand for there, judged in the language (code_page_text.h) the
// reading fits best, less a cost for each thing text rarely does. The
// figures are set by judgement and checked by bench/codepages/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "detect/code_page_sample.h"
#include "detect/code_page_tables.h"

// The natural logarithm of a positive finite x.
double NaturalLog(double x);

// The reading of the sample in one page.
struct TReading {
  bool open = false;  // false: a byte rules the page out
  double score = 0.0;
  std::size_t language = 0;  // the language it reads best as, its index in TextLanguages
  double asciiPrior = 0.0;   // what the ASCII letters say of that language
  double familyCost = 0.0;   // of that language in this page
  // What each byte adds to the score: its weight with its soft costs, less
  // its hard costs; whether it is a letter here. Set for the bytes the
  // sample holds only.
  double weights[128] = {};
  double hardCosts[128] = {};
  bool letters[128] = {};
  // Over every occurrence, for Plausible: how far its letters' weights fall
  // short of what its language gives on average, if it is Cyrillic or text
  // of many languages, and how many letters that is; and the hard costs.
  double surprise = 0.0;
  double letterCount = 0.0;
  double hardTotal = 0.0;
};

// How often a byte stands between neighbours of two classes, where it does.
struct TAroundCount {
  std::uint8_t left;
  std::uint8_t right;
  std::uint32_t count;
};

// How often a byte stands right before (side 0) or right after (side 1) a
// neighbour of one class of code_page_context.h, where it does.
struct TBesideCount {
  std::uint8_t side;
  std::uint8_t letter;
  std::uint32_t count;
};

// The entries from `first` to `last` of a table, for a range-based for.
template <typename T>
struct TEntries {
  const T* first;
  const T* last;
  const T* begin() const { return first; }
  const T* end() const { return last; }
};

// A set of bytes above 0x7F (less 0x80).
class TByteSet {
 public:
  void Add(int b) { bits_[b >> 6] |= std::uint64_t{1} << (b & 63); }
  bool Within(const TByteSet& other) const {
    return (bits_[0] & ~other.bits_[0]) == 0 && (bits_[1] & ~other.bits_[1]) == 0;
  }

 private:
  std::uint64_t bits_[2] = {};
};

// The bytes above 0x7F (less 0x80) that a sample holds, in order, and the
// classes of neighbours each has stood between. Text holds few of the 128;
// the readings look at those only.
class TPresentBytes {
 public:
  // Takes them from the counts of a sample.
  void Take(const TSampleCounts& counts);
  const std::uint8_t* begin() const { return bytes_; }
  const std::uint8_t* end() const { return bytes_ + count_; }
  // Whether every byte the sample holds is in `set`.
  bool Within(const TByteSet& set) const { return set_.Within(set); }
  // The neighbours' classes of byte `b`, which the sample holds, left
  // before right.
  TEntries<TAroundCount> CellsOf(int b) const {
    const int i = cellByte_[b];
    return {cells_ + cellsFrom_[i], cells_ + cellsFrom_[i + 1]};
  }
  // The classes of the ASCII letters beside byte `b`, which the sample
  // holds, before then after.
  TEntries<TBesideCount> BesideOf(int b) const {
    const int i = cellByte_[b];
    return {beside_ + besideFrom_[i], beside_ + besideFrom_[i + 1]};
  }

 private:
  std::uint8_t bytes_[128];
  int count_ = 0;
  TByteSet set_;
  std::uint8_t cellByte_[128];
  std::uint16_t cellsFrom_[129];
  TAroundCount cells_[128 * kSides * kSides];
  std::uint16_t besideFrom_[129];
  TBesideCount beside_[128 * 2 * kContextClasses];
};

struct TSampleReadings {
  TSampleCounts counts{};
  TPresentBytes present;
  // What the ASCII letters say of each language: zero for the likeliest.
  std::vector<double> asciiPriors;
  // How much each byte present counts towards its hard costs, the same in
  // every page.
  double costCounts[128];
  // In the order of TCodePage, kUnknown left out.
  std::array<TReading, kCodePageCount> pages;
  // The number of bytes above 0x7F as the scores count them.
  double weight = 0.0;
  // What the ASCII letters beside a byte weigh for one occurrence in each
  // language that weighs them, where byte b stands for a letter in page p
  // (code_page_context.h): from besideWeights[besideAt[p][b]] on, in the
  // order of that letter's languages.
  std::vector<double> besideWeights;
  std::uint32_t besideAt[kCodePageCount][128];
};

// Counts the sample and reads it in every page; false when it holds no byte
// above 0x7F.
bool ReadSample(const std::uint8_t* data, std::size_t size, TSampleReadings& readings);

// The page whose reading scores best; among readings that score alike, the
// page listed first; kCodePageCount where every page is ruled out.
std::size_t BestPage(const TSampleReadings& readings);

// How far reading `best` leads reading `rival` as evidence.
double Lead(const TSampleReadings& readings, std::size_t best, std::size_t rival);

// Whether reading `page` reads like text at all: a sample in a code page not
// known here, or no text, reads best in some page too.
bool Plausible(const TSampleReadings& readings, std::size_t page);

// Whether two pages decode every byte above 0x7F that the sample holds alike.
bool DecodeAlike(const TPresentBytes& present, std::size_t p, std::size_t q);
