#include "detect/code_page.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "detect/code_page_explain.h"
#include "detect/code_page_reading.h"
#include "detect/code_page_tables.h"
#include "detect/code_page_text.h"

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

// The best reading; among readings that score alike, the page listed first.
std::size_t BestPage(const TSampleReadings& readings) {
  std::size_t best = kCodePageCount;
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    if (readings.pages[page].open &&
        (best == kCodePageCount || readings.pages[page].score > readings.pages[best].score)) {
      best = page;
    }
  }
  return best;
}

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
  const auto readings = std::make_unique<TSampleReadings>();
  if (!ReadSample(data, size, *readings)) return TCodePage::kUnknown;
  const std::size_t best = BestPage(*readings);
  if (best == kCodePageCount || !Plausible(*readings, best)) return TCodePage::kUnknown;
  // Among the pages that decode the sample as the best one does, the most
  // common is named: the one listed first.
  std::size_t named = best;
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    if (!readings->pages[page].open || page == best) continue;
    if (DecodeAlike(readings->counts, page, best)) {
      named = std::min(named, page);
    } else if (Lead(*readings, best, page) < kMargin) {
      return TCodePage::kUnknown;
    }
  }
  return kNames[named].page;
}

std::string ExplainCodePageGuess(const std::uint8_t* data, std::size_t size) {
  const auto readings = std::make_unique<TSampleReadings>();
  if (!ReadSample(data, size, *readings)) return "no byte above 0x7F\n";
  std::size_t count = 0;
  const TTextLanguage* languages = TextLanguages(&count);
  std::string text;
  char line[200];
  const std::size_t best = BestPage(*readings);
  std::size_t rival = kCodePageCount;
  for (std::size_t page = 0; best != kCodePageCount && page < kCodePageCount; ++page) {
    if (readings->pages[page].open && !DecodeAlike(readings->counts, page, best) &&
        (rival == kCodePageCount || Lead(*readings, best, page) < Lead(*readings, best, rival))) {
      rival = page;
    }
  }
  if (best != kCodePageCount) {
    std::snprintf(line, sizeof line, "best %s (%s, %.2f per byte)%s", kNames[best].name,
                  languages[readings->pages[best].language].name,
                  readings->pages[best].score / readings->weight,
                  Plausible(*readings, best) ? "" : ", reads like no text");
    text += line;
    if (rival != kCodePageCount) {
      std::snprintf(line, sizeof line, " leads %s (%s) by %.2f", kNames[rival].name,
                    languages[readings->pages[rival].language].name,
                    Lead(*readings, best, rival));
      text += line;
    }
    text += "\n";
  }
  // The five languages the ASCII letters point to most.
  std::vector<std::size_t> order(count);
  for (std::size_t l = 0; l < count; ++l) order[l] = l;
  const auto& priors = readings->asciiPriors;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return priors[a] > priors[b]; });
  text += "ASCII letters:";
  for (std::size_t k = 0; k < count && k < 5; ++k) {
    std::snprintf(line, sizeof line, " %s %.1f", languages[order[k]].name, priors[order[k]]);
    text += line;
  }
  text += "\n";
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    const TReading& reading = readings->pages[page];
    if (!reading.open) {
      std::snprintf(line, sizeof line, "%-13s ruled out\n", kNames[page].name);
    } else {
      std::snprintf(line, sizeof line, "%-13s %9.2f  %6.2f per byte  %s\n", kNames[page].name,
                    reading.score, reading.score / readings->weight,
                    languages[reading.language].name);
    }
    text += line;
  }
  return text;
}
