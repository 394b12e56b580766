#include "detect/code_page.h"

#include <algorithm>
#include <array>
#include <memory>

#include "detect/code_page_reading.h"
#include "detect/code_page_tables.h"

namespace {

struct NamedPage {
  TCodePage page;
  const char* name;
};

constexpr std::array<NamedPage, kCodePageCount> kNames = {{
    {TCodePage::kWindows1252, "windows-1252"},
    {TCodePage::kIso8859_15, "iso-8859-15"},
    {TCodePage::kIbm850, "ibm850"},
    {TCodePage::kIbm437, "ibm437"},
    {TCodePage::kMacintosh, "macintosh"},
    {TCodePage::kWindows1250, "windows-1250"},
    {TCodePage::kIso8859_2, "iso-8859-2"},
    {TCodePage::kWindows1251, "windows-1251"},
    {TCodePage::kKoi8R, "koi8-r"},
    {TCodePage::kIbm866, "ibm866"},
}};

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

// How far the best reading must lead every reading that decodes the sample
// otherwise: e to the power of 6, some 400 to 1, as the figures are rough.
constexpr double kMargin = 6.0;

}  // namespace

const char* CodePageName(TCodePage page) {
  for (const NamedPage& named : kNames) {
    if (named.page == page) return named.name;
  }
  return nullptr;
}

TCodePage CodePageByName(std::u16string_view name) {
  for (const NamedPage& named : kNames) {
    const std::string_view known(named.name);
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < known.size() && same; ++i) {
      same = AsciiLower(name[i]) == static_cast<char16_t>(known[i]);
    }
    if (same) return named.page;
  }
  return TCodePage::kUnknown;
}

char32_t CodePageChar(TCodePage page, std::uint8_t byte) {
  if (byte < 0x80) return byte;
  const int row = static_cast<int>(page) - 1;
  if (row < 0 || row >= static_cast<int>(kCodePageCount)) return kUndefinedChar;
  return kCodePageUpperHalves[row][byte - 0x80];
}

TCodePage GuessCodePage(const std::uint8_t* data, std::size_t size) {
  // The counts of a sample take some 80 KiB, most of them for pairs of bytes
  // above 0x7F that a text never holds. Each thread keeps its own, and only
  // what a sample filled is cleared again, so that a tree of small 8-bit
  // files pays for their bytes rather than for the whole table each.
  thread_local std::unique_ptr<TSampleReadings> kept;
  if (!kept) kept = std::make_unique<TSampleReadings>();
  const std::unique_ptr<TSampleReadings>& readings = kept;
  struct Cleared {
    TSampleCounts& counts;
    ~Cleared() { ClearSample(counts); }
  } cleared{readings->counts};
  if (!ReadSample(data, size, *readings)) return TCodePage::kUnknown;
  const std::size_t best = BestPage(*readings);
  if (best == kCodePageCount || !Plausible(*readings, best)) return TCodePage::kUnknown;
  // Among the pages that decode the sample as the best one does, the most
  // common is named: the one listed first.
  std::size_t named = best;
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    if (!readings->pages[page].open || page == best) continue;
    if (DecodeAlike(readings->present, page, best)) {
      named = std::min(named, page);
    } else if (Lead(*readings, best, page) < kMargin) {
      return TCodePage::kUnknown;
    }
  }
  return kNames[named].page;
}

void PrepareCodePageGuess() {
  // A word and a letter beyond ASCII reach every table a guess reads.
  static const std::uint8_t kSample[] = {'G', 'r', 0xFC, 0xDF, 'e', ' ', 'd', 'i', 'e'};
  GuessCodePage(kSample, sizeof kSample);
}
