/*
 * Runs a sample through the same reading and comparing functions as GuessCodePage and writes their
 * figures as text instead of choosing a name. It applies no margin, and it prints the best-scoring
 * page itself, where the guess may name an earlier page that decodes the sample alike. ReadSample
 * must succeed first, as all that follows reads the figures it fills in.
 */
#include "detect/code_page_explain.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/ustring.h"
#include "detect/code_page.h"
#include "detect/code_page_reading.h"
#include "detect/code_page_tables.h"
#include "detect/code_page_text.h"

namespace {

// Page indexes start at 0, but 0 in TCodePage is kUnknown, so index 0 becomes 1, kWindows1252.
TCodePage PageOf(std::size_t page) { return static_cast<TCodePage>(page + 1); }

// A page's character as UTF-8; "?" for none.
std::string Utf8(char32_t c) {
  if (c > 0x10FFFF) return "?";
  std::string out;
  AppendUtf8(out, c);
  return out;
}

}  // namespace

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
    // The rival is the page with the smallest Lead, not the second-best score: Lead caps what some
    // letters count between page families.
    if (readings->pages[page].open && !DecodeAlike(readings->present, page, best) &&
        (rival == kCodePageCount || Lead(*readings, best, page) < Lead(*readings, best, rival))) {
      rival = page;
    }
  }
  if (best != kCodePageCount) {
    // The weight divided by counts each byte value at most three times: values found 1, 2 and 10
    // times give 1 + 2 + 3 = 6.
    std::snprintf(line, sizeof line, "best %s (%s, %.2f per byte)%s", CodePageName(PageOf(best)),
                  languages[readings->pages[best].language].name,
                  readings->pages[best].score / readings->weight,
                  Plausible(*readings, best) ? "" : ", reads like no text");
    text += line;
    if (rival != kCodePageCount) {
      std::snprintf(line, sizeof line, " leads %s (%s) by %.2f", CodePageName(PageOf(rival)),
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
  // Priors run from 0 down to a floor of -12, where several languages can tie; the stable sort
  // keeps those in table order.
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
    // A page ruled out has no weights or language judged, so its figures must not be printed.
    if (!reading.open) {
      std::snprintf(line, sizeof line, "%-13s ruled out\n", CodePageName(PageOf(page)));
    } else {
      std::snprintf(line, sizeof line, "%-13s %9.2f  %6.2f per byte  %s\n", CodePageName(PageOf(page)),
                    reading.score, reading.score / readings->weight,
                    languages[reading.language].name);
    }
    text += line;
  }
  if (best == kCodePageCount || rival == kCodePageCount) return text;
  // Where the lead comes from: each byte the two read otherwise, with its
  // count, its character and what it adds in either reading.
  const TReading& first = readings->pages[best];
  const TReading& second = readings->pages[rival];
  // These lines need not add up to the lead above: priors, family costs and the cap are left out,
  // as are bytes both pages read as the same character.
  for (const int b : readings->present) {
    const char32_t a = kCodePageUpperHalves[best][b], c = kCodePageUpperHalves[rival][b];
    if (a == c) continue;
    std::snprintf(line, sizeof line, "0x%02X x%-4u %s %7.2f - %5.2f   %s %7.2f - %5.2f\n",
                  b + 0x80, readings->counts.total[b], Utf8(a).c_str(), first.weights[b],
                  first.hardCosts[b], Utf8(c).c_str(), second.weights[b], second.hardCosts[b]);
    text += line;
  }
  return text;
}
