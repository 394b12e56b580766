#include "detect/code_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "detect/code_page_explain.h"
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

// ---------------------------------------------------------------------------
// The weights of the guess. A reading of the sample in one page scores the
// sum of the natural logarithms of how likely a character of text is each
// character beyond ASCII, less a cost for each thing text rarely does; the
// figures are set by judgement and checked by bench/codepages/.

// A letter beyond ASCII of the language the reading is judged in weighs the
// logarithm of the share of such letters in text of its script times the
// letter's share among them; a letter that language does not hold weighs
// as if that share were 0.1 %. The share of letters beyond ASCII is taken
// alike for every language in Latin script: it varies as much with the kind
// of text as with the language (a list of place names holds many), and
// would favour the languages that hold many such letters for any text that
// does. Text in Cyrillic script holds ASCII letters in commands, options
// and names. The shares of the few letters beyond ASCII of a
// language in Latin script are rough and vary with the kind of text; they
// count at half their logarithm, so that whether a language holds a letter
// at all decides more than how often it does (æ in ibm850 against ë in
// macintosh). The shares of Cyrillic letters, the whole alphabet, count in
// full.
constexpr double kLatinBeyondAscii = 0.04;
constexpr double kCyrillicBeyondAscii = 0.85;
constexpr double kForeignLetterShare = 0.001;
constexpr double kLatinShareTrust = 0.5;
// Signs by their use (code_page_text.h), as the logarithm of how often a
// character of text is such a sign; box drawing, which DOS text draws its
// tables and frames with.
constexpr double kCommonSign = -6.0;
constexpr double kUsualSign = -8.5;
constexpr double kJoinerSign = -7.0;
constexpr double kRareSign = -12.0;
constexpr double kBoxSign = -7.0;
// A language written in a page of another family (German in windows-1252).
constexpr double kOtherFamily = 3.0;
// The ASCII letters of the sample tell which languages it is likely in: a
// language is judged by its letters beyond ASCII only after the ASCII
// letters' log-likelihood under it, less the best language's, times
// kAsciiTrust, and never worse than -kAsciiCap: the profiles are rough and
// text holds foreign words, so they may tip a close case but not overrule
// the letters beyond ASCII. A letter's share counts as at least
// kAsciiLeastPercent; the first kAsciiSample bytes are enough.
constexpr double kAsciiTrust = 0.25;
constexpr double kAsciiCap = 12.0;
// Each of a language's common short words (code_page_text.h) that the
// sample holds as a word of its own counts this much for that language.
constexpr double kWordHit = 3.5;
// Text of many languages in Latin script (the last language of
// code_page_text.h) counts as this much less likely than text of the
// language the ASCII letters point to.
constexpr double kMixedCost = 6.0;
constexpr double kAsciiLeastPercent = 0.1;
constexpr std::size_t kAsciiSample = 64 * 1024;
// An upper-case letter after a lower-case one in a word ("fÅr"), a
// lower-case one after two upper-case ones ("CONSERVê").
constexpr double kCaseBreak = 6.0;
// An upper-case letter that begins a word: less usual than a lower-case one.
constexpr double kCapital = 1.0;
// A Cyrillic letter beside a Latin one.
constexpr double kScriptMix = 6.0;
// A sign (not an apostrophe or the like) with letters on both sides.
constexpr double kSignInWord = 5.0;
// Box drawing beside a letter, for each side; a sign other than punctuation
// beside a letter ("½Ñó«®" for "левой" in ibm866, "€gypte" for "Ägypte" in
// macintosh).
constexpr double kBoxByLetter = 5.0;
constexpr double kSignByLetter = 1.5;
// Box drawing with no box drawing beside it: frames and tables join their
// pieces ("╖" alone for "À" in ibm437).
constexpr double kLoneBox = 5.0;
// A quote that opens, after a word and before none ("a ‚t‚" for "a été" in
// windows-1252).
constexpr double kOpenerAfterWord = 3.0;
// A letter beyond ASCII for the third time or more in a row ("ÄÄÄ" is
// "───" in ibm850).
constexpr double kLetterRepeat = 12.0;
// A letter right after a digit ("3ş" where "3º" is meant), and a letter
// standing alone between signs or spaces: words of one letter are few.
constexpr double kLetterAfterDigit = 1.5;
constexpr double kLoneLetter = 1.5;
// A letter that a language has only at the end of a word, inside one
// ("opciùn" for "opción" in ibm850: Italian has ù only at the end).
constexpr double kNotFinal = 4.0;
// An apostrophe inside a word of a language that has none there ("l’nea"
// for "línea" in windows-1252).
constexpr double kNoApostrophes = 2.0;
// How far the best reading must lead every reading that decodes the sample
// otherwise.
constexpr double kMargin = 6.0;
constexpr double kSingleByteLead = 3.0;
// How the best reading must read at all (Plausible): at most this much
// hard cost on average per byte beyond ASCII; and, read as a Cyrillic
// language, once it holds kLeastLettersJudged letters, their weights at
// most kMostSurprise below that language's average, per letter: text in
// Greek read as windows-1251 holds Cyrillic letters, but not as Russian has
// them. (The letters of a language in Latin script are too few for that
// test, and foreign names bring in others.)
constexpr double kMostHardPerByte = 0.15;
constexpr double kLeastLettersJudged = 20.0;
constexpr double kMostSurprise = 0.6;
// A byte that stands many times is still one piece of evidence: a text that
// holds one letter beyond ASCII a hundred times ("Tilg\x91ngelig", æ in
// ibm850, ë in macintosh) proves no more than its letter's share in one
// language against another. So the weight of a byte grows with its count n
// as n up to kFullCount, and only with the logarithm of n beyond.
constexpr double kFullCount = 3.0;

double CharCount(std::uint32_t n) { return n < kFullCount ? n : kFullCount; }
double CostCount(std::uint32_t n) {
  return n <= kFullCount ? n : kFullCount * (1.0 + std::log(n / kFullCount));
}

// ---------------------------------------------------------------------------
// The counts of a sample.

// The class of a byte beside one above 0x7F.
constexpr std::uint8_t kSideLower = 0;
constexpr std::uint8_t kSideUpper = 1;
constexpr std::uint8_t kSideDigit = 2;
constexpr std::uint8_t kSideOther = 3;  // space, punctuation, controls
constexpr std::uint8_t kSideHigh = 4;   // a byte above 0x7F
// On the left only: an upper-case letter after another ("CONSERV" before
// "É").
constexpr std::uint8_t kSideCaps = 5;
constexpr int kSides = 6;

constexpr std::array<std::uint8_t, 256> MakeSides() {
  std::array<std::uint8_t, 256> sides{};
  for (int b = 0; b < 256; ++b) {
    sides[b] = b >= 0x80              ? kSideHigh
               : b >= 'a' && b <= 'z' ? kSideLower
               : b >= 'A' && b <= 'Z' ? kSideUpper
               : b >= '0' && b <= '9' ? kSideDigit
                                      : kSideOther;
  }
  return sides;
}
constexpr std::array<std::uint8_t, 256> kSideOf = MakeSides();

struct TSampleCounts {
  // Each byte above 0x7F by the classes of the bytes before and after it;
  // the ends of the sample count as kSideOther.
  std::uint32_t around[128][kSides][kSides];
  // Two bytes above 0x7F side by side.
  std::uint32_t pairs[128][128];
  // A byte above 0x7F standing for the third time or more in a row.
  std::uint32_t repeats[128];
  // Each byte above 0x7F.
  std::uint32_t total[128];
  // Each ASCII letter, a..z, of the first kAsciiSample bytes, upper and
  // lower case together.
  std::uint32_t ascii[26];
  // For each language, how many of its common words these bytes hold.
  std::uint32_t wordHits[32];
};

// The common short words of every language: a word of up to twelve
// letters packed into an integer, five bits a letter, with the set of
// languages that use it; sorted by word.
struct TWord {
  std::uint64_t word;
  std::uint32_t languages;
};
constexpr std::size_t kMaxWordLength = 12;

std::vector<TWord> MakeWords() {
  std::size_t count = 0;
  const TTextLanguage* languages = TextLanguages(&count);
  std::vector<TWord> words;
  for (std::size_t l = 0; l < count && l < 32; ++l) {
    std::uint64_t word = 0;
    for (const char* c = languages[l].words;; ++c) {
      if (*c >= 'a' && *c <= 'z') {
        word = word << 5 | static_cast<std::uint8_t>(*c & 0x1F);
        continue;
      }
      if (word != 0) words.push_back({word, std::uint32_t{1} << l});
      word = 0;
      if (*c == '\0') break;
    }
  }
  std::sort(words.begin(), words.end(),
            [](const TWord& a, const TWord& b) { return a.word < b.word; });
  // One entry per word, with every language that uses it.
  std::vector<TWord> merged;
  for (const TWord& w : words) {
    if (!merged.empty() && merged.back().word == w.word) {
      merged.back().languages |= w.languages;
    } else {
      merged.push_back(w);
    }
  }
  return merged;
}

const std::vector<TWord>& Words() {
  static const std::vector<TWord> words = MakeWords();
  return words;
}

bool IsAsciiLetterByte(std::uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Whether the letters from `start` on are those of a printf directive
// ("%s", "%llu"), which text in any language holds.
bool IsDirective(const std::uint8_t* data, std::size_t start) {
  return start > 0 && data[start - 1] == '%';
}

// Counts the ASCII letters of the first kAsciiSample bytes and the common
// words among them: a run of two to twelve letters between bytes that are
// neither letters nor above 0x7F (a run beside such a byte is a piece of a
// word).
void CountAscii(const std::uint8_t* data, std::size_t size, TSampleCounts& counts) {
  const std::size_t end = size < kAsciiSample ? size : kAsciiSample;
  const std::vector<TWord>& words = Words();
  std::uint32_t letters[32] = {};
  std::size_t start = 0;
  for (std::size_t k = 0; k <= end; ++k) {
    const std::uint8_t c = k < end ? data[k] : ' ';
    if (IsAsciiLetterByte(c)) continue;
    if (k > start && !IsDirective(data, start)) {
      // Bit 0x20 folds the case; the index of a letter in the alphabet is
      // the low five bits, 1 to 26.
      for (std::size_t i = start; i < k; ++i) ++letters[data[i] & 0x1F];
      const std::size_t length = k - start;
      if (length >= 2 && length <= kMaxWordLength && c < 0x80 &&
          (start == 0 || data[start - 1] < 0x80)) {
        std::uint64_t word = 0;
        for (std::size_t i = start; i < k; ++i) word = word << 5 | (data[i] & 0x1F);
        const auto found = std::lower_bound(
            words.begin(), words.end(), word,
            [](const TWord& w, std::uint64_t key) { return w.word < key; });
        if (found != words.end() && found->word == word) {
          for (int l = 0; l < 32; ++l) {
            if (found->languages >> l & 1) ++counts.wordHits[l];
          }
        }
      }
    }
    start = k + 1;
  }
  for (int k = 0; k < 26; ++k) counts.ascii[k] = letters[k + 1];
}

// The class of the byte before data[i], which is above 0x7F: a printf
// directive right before it is no word ("%lluс", "с" for seconds).
std::uint8_t LeftSide(const std::uint8_t* data, std::size_t i) {
  if (i == 0) return kSideOther;
  std::uint8_t left = kSideOf[data[i - 1]];
  if (left != kSideLower && left != kSideUpper) return left;
  std::size_t start = i - 1;
  while (start > 0 && i - start < 4 && IsAsciiLetterByte(data[start - 1])) --start;
  if (IsDirective(data, start)) return kSideOther;
  if (left == kSideUpper && i > 1 && kSideOf[data[i - 2]] == kSideUpper) return kSideCaps;
  return left;
}

// Counts the bytes above 0x7F of the sample; false when it has none. Runs
// of ASCII are passed over eight bytes at a time, as most bytes of text in
// a Latin script are ASCII.
bool CountSample(const std::uint8_t* data, std::size_t size, TSampleCounts& counts) {
  CountAscii(data, size, counts);
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  bool any = false;
  std::size_t i = 0;
  while (i < size) {
    while (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      if (word & kHighBits) break;
      i += 8;
    }
    while (i < size && data[i] < 0x80) ++i;
    if (i == size) break;
    const std::uint8_t b = data[i];
    const std::uint8_t left = LeftSide(data, i);
    const std::uint8_t right = i + 1 < size ? kSideOf[data[i + 1]] : kSideOther;
    ++counts.around[b - 0x80][left][right];
    ++counts.total[b - 0x80];
    if (left == kSideHigh) {
      ++counts.pairs[data[i - 1] - 0x80][b - 0x80];
      if (i >= 2 && data[i - 1] == b && data[i - 2] == b) ++counts.repeats[b - 0x80];
    }
    any = true;
    ++i;
  }
  return any;
}

// ---------------------------------------------------------------------------
// What each byte is in each page, for the guess.

enum TRole : std::uint8_t {
  kRoleExcluded,  // undefined or a C1 control: rules the page out
  kRoleLatin,     // a letter of the Latin script
  kRoleCyrillic,  // a letter of the Cyrillic script
  kRoleBox,
  kRoleSign,
  kRoleJoiner,  // a sign that may stand inside a word
};

struct TByteRole {
  TRole role;
  bool upper;
  double weight;       // of a sign or box drawing; letters are weighed by language
  double afterDigit;   // of a sign right after a digit
  bool byWords;        // a sign that stands by a word: no cost beside a letter
  bool opens;          // a sign that stands before a word, never after one
};

TScriptFamily FamilyOf(std::size_t page) {
  switch (kNames[page].page) {
    case TCodePage::kWindows1250:
    case TCodePage::kIso8859_2:
      return TScriptFamily::kCentral;
    case TCodePage::kWindows1251:
    case TCodePage::kKoi8R:
    case TCodePage::kIbm866:
      return TScriptFamily::kCyrillic;
    default:
      return TScriptFamily::kWestern;
  }
}

constexpr std::uint8_t kWordLetter = 1;
constexpr std::uint8_t kFinalLetter = 2;

struct TPageModel {
  std::size_t languages;
  const TTextLanguage* language;
  TByteRole roles[kCodePageCount][128];
  // The weight of each letter byte in each language; zero where the byte is
  // no letter.
  std::vector<float> letterWeights;  // [page][byte][language]
  // Whether a letter byte is a word of one letter (kWordLetter) or stands
  // only at the end of a word (kFinalLetter) in a language.
  std::vector<std::uint8_t> letterFlags;  // [page][byte][language]
  // What a letter of each language weighs on average in its text.
  std::vector<double> expected;
  // The natural logarithm of each ASCII letter's share in each language.
  std::vector<std::array<double, 26>> asciiWeights;

  float LetterWeight(std::size_t page, int byte, std::size_t language) const {
    return letterWeights[(page * 128 + byte) * languages + language];
  }
  std::uint8_t LetterFlags(std::size_t page, int byte, std::size_t language) const {
    return letterFlags[(page * 128 + byte) * languages + language];
  }
};

// What a language costs when read in a page of `family`.
double FamilyCost(const TTextLanguage& language, TScriptFamily family) {
  if (language.family == family) return 0.0;
  if (language.family == TScriptFamily::kLatin && family != TScriptFamily::kCyrillic) return 0.0;
  return kOtherFamily;
}

double BeyondAscii(const TTextLanguage& language) {
  return language.family == TScriptFamily::kCyrillic ? kCyrillicBeyondAscii : kLatinBeyondAscii;
}

TByteRole SignRole(char32_t sign) {
  switch (SignUse(sign)) {
    case TSignUse::kPunctuation: return {kRoleSign, false, kCommonSign, kCommonSign, true, false};
    case TSignUse::kOpening: return {kRoleSign, false, kCommonSign, kCommonSign, true, true};
    case TSignUse::kCommon: return {kRoleSign, false, kCommonSign, kCommonSign, false, false};
    case TSignUse::kUsual: return {kRoleSign, false, kUsualSign, kUsualSign, false, false};
    case TSignUse::kNumeric: return {kRoleSign, false, kUsualSign, kCommonSign, false, false};
    case TSignUse::kJoiner: return {kRoleJoiner, false, kJoinerSign, kJoinerSign, true, false};
    case TSignUse::kRare: break;
  }
  return {kRoleSign, false, kRareSign, kRareSign, false, false};
}

TPageModel MakePageModel() {
  TPageModel model;
  model.language = TextLanguages(&model.languages);
  model.letterWeights.assign(kCodePageCount * 128 * model.languages, 0.0f);
  model.letterFlags.assign(kCodePageCount * 128 * model.languages, 0);
  model.asciiWeights.resize(model.languages);
  model.expected.resize(model.languages);
  for (std::size_t l = 0; l < model.languages; ++l) {
    const TTextLanguage& language = model.language[l];
    double total = 0.0, sum = 0.0;
    for (std::size_t k = 0; k < language.count; ++k) total += language.letters[k].percent;
    for (std::size_t k = 0; k < language.count; ++k) {
      const double share = language.letters[k].percent / total;
      sum += share * std::log(share);
    }
    const double trust = language.family == TScriptFamily::kCyrillic ? 1.0 : kLatinShareTrust;
    model.expected[l] = std::log(BeyondAscii(language)) + trust * sum;
  }
  for (std::size_t l = 0; l < model.languages; ++l) {
    const double* percent = model.language[l].asciiPercent;
    const double ascii = 1.0 - BeyondAscii(model.language[l]);
    double total = 0.0;
    for (int k = 0; k < 26; ++k) total += std::max(percent[k], kAsciiLeastPercent);
    for (int k = 0; k < 26; ++k) {
      model.asciiWeights[l][k] =
          std::log(ascii * std::max(percent[k], kAsciiLeastPercent) / total);
    }
  }
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    for (int byte = 0; byte < 128; ++byte) {
      const TCodePageCharFacts& facts = kCodePageFacts[page][byte];
      TByteRole& role = model.roles[page][byte];
      switch (facts.kind) {
        case kUndefined:
        case kControl:
          role = {kRoleExcluded, false, 0.0, 0.0, false, false};
          continue;
        case kBox:
          role = {kRoleBox, false, kBoxSign, kBoxSign, false, false};
          continue;
        case kOther:
          role = SignRole(kCodePageUpperHalves[page][byte]);
          continue;
        case kLatinLetter:
        case kCyrillicLetter:
          role = {facts.kind == kLatinLetter ? kRoleLatin : kRoleCyrillic, facts.upper, 0.0, 0.0,
                  true, false};
          break;
      }
      for (std::size_t l = 0; l < model.languages; ++l) {
        const TTextLanguage& language = model.language[l];
        double total = 0.0, share = 0.0;
        for (std::size_t k = 0; k < language.count; ++k) {
          total += language.letters[k].percent;
          if (language.letters[k].letter == facts.lower) share = language.letters[k].percent;
        }
        const double beyond = std::log(BeyondAscii(language));
        const double trust =
            language.family == TScriptFamily::kCyrillic ? 1.0 : kLatinShareTrust;
        model.letterWeights[(page * 128 + byte) * model.languages + l] = static_cast<float>(
            share > 0.0 ? beyond + trust * std::log(share / total)
                        : beyond + std::log(kForeignLetterShare));
        std::uint8_t& flags = model.letterFlags[(page * 128 + byte) * model.languages + l];
        for (const char32_t* w = language.wordLetters; *w != 0; ++w) {
          if (*w == facts.lower) flags |= kWordLetter;
        }
        for (const char32_t* w = language.finalLetters; *w != 0; ++w) {
          if (*w == facts.lower) flags |= kFinalLetter;
        }
      }
    }
  }
  return model;
}

const TPageModel& PageModel() {
  static const TPageModel model = MakePageModel();
  return model;
}

bool IsLetter(TRole role) { return role == kRoleLatin || role == kRoleCyrillic; }
bool IsAsciiLetter(int side) {
  return side == kSideLower || side == kSideUpper || side == kSideCaps;
}

// The reading of the sample in one page.
struct TReading {
  bool open = false;  // false: ruled out
  double score = 0.0;
  std::size_t language = 0;  // the language it reads best as
  double asciiPrior = 0.0;   // of that language
  double familyCost = 0.0;   // of that language in this page
  // What each byte adds to the score: its weight with its soft costs, and
  // less its hard costs; whether it is a letter.
  double weights[128] = {};
  double hardCosts[128] = {};
  bool letters[128] = {};
  // Over every occurrence: how far the letters' weights fall short of what
  // text of the language gives on average, how many letters there are, and
  // the hard costs.
  double surprise = 0.0;
  double letterCount = 0.0;
  double hardTotal = 0.0;
};

// What the sample's bytes cost in one page beyond their weights, each byte's
// costs over all its occurrences. `hard` holds what text rarely does (a case
// break, two scripts, a sign inside a word, box drawing by a letter, a
// letter three times in a row): each occurrence is evidence. `soft` holds
// what text does less often than the alternative (a capital, a letter after
// a digit, an uncommon sign by a letter): it weighs like the characters
// themselves. `alone` counts the letters that stand alone, a word of one
// letter, which only some languages have; `followed` those that a letter
// follows, which some languages' letters never are.
void AddContextCosts(const TSampleCounts& counts, const TByteRole* roles, double* soft,
                     double* hard, double* alone, double* followed) {
  // Pairs of bytes above 0x7F: what falls on the second byte, and for each
  // byte how many of its neighbours above 0x7F are letters in this page.
  double letterBefore[128] = {}, highBefore[128] = {};
  double letterAfter[128] = {}, highAfter[128] = {};
  double boxBeside[128] = {};
  for (int a = 0; a < 128; ++a) {
    if (counts.total[a] == 0) continue;
    const TByteRole& first = roles[a];
    for (int b = 0; b < 128; ++b) {
      const std::uint32_t c = counts.pairs[a][b];
      if (c == 0) continue;
      const TByteRole& second = roles[b];
      const bool firstLetter = IsLetter(first.role), secondLetter = IsLetter(second.role);
      if (firstLetter && secondLetter) {
        if (first.role != second.role) hard[b] += c * kScriptMix;
        if (!first.upper && second.upper) hard[b] += c * kCaseBreak;
      } else if (secondLetter && second.upper) {
        soft[b] += c * kCapital;
      }
      highBefore[b] += c;
      highAfter[a] += c;
      if (first.role == kRoleBox) boxBeside[b] += c;
      if (second.role == kRoleBox) boxBeside[a] += c;
      if (firstLetter) letterBefore[b] += c;
      if (secondLetter) letterAfter[a] += c;
    }
  }
  for (int b = 0; b < 128; ++b) {
    if (counts.total[b] == 0) continue;
    const TByteRole& role = roles[b];
    const bool letter = IsLetter(role.role);
    if (letter) hard[b] += counts.repeats[b] * kLetterRepeat;
    if (role.role == kRoleBox) soft[b] += std::max(0.0, counts.total[b] - boxBeside[b]) * kLoneBox;
    // The share of letters among the byte's neighbours above 0x7F stands
    // for each such neighbour.
    const double highLetterBefore = highBefore[b] > 0 ? letterBefore[b] / highBefore[b] : 0.0;
    const double highLetterAfter = highAfter[b] > 0 ? letterAfter[b] / highAfter[b] : 0.0;
    for (int left = 0; left < kSides; ++left) {
      for (int right = 0; right < kSides; ++right) {
        const std::uint32_t c = counts.around[b][left][right];
        if (c == 0) continue;
        const double letterLeft = left == kSideHigh ? highLetterBefore : IsAsciiLetter(left);
        const double letterRight = right == kSideHigh ? highLetterAfter : IsAsciiLetter(right);
        double easy = 0.0, odd = 0.0;
        switch (role.role) {
          case kRoleLatin:
          case kRoleCyrillic:
            if (role.upper) {
              if (left == kSideLower) odd += kCaseBreak;
              else if (left == kSideDigit || left == kSideOther) easy += kCapital;
            } else if (right == kSideUpper || left == kSideCaps) {
              odd += kCaseBreak;
            }
            if (role.role == kRoleCyrillic) {
              odd += (IsAsciiLetter(left) + IsAsciiLetter(right)) * kScriptMix;
            }
            if (left == kSideDigit) easy += kLetterAfterDigit;
            alone[b] += c * (1.0 - letterLeft) * (1.0 - letterRight);
            followed[b] += c * letterRight;
            break;
          case kRoleBox:
            odd += (letterLeft + letterRight) * kBoxByLetter;
            break;
          case kRoleSign:
            odd += letterLeft * letterRight * kSignInWord;
            if (!role.byWords) easy += (letterLeft + letterRight) * kSignByLetter;
            if (role.opens) easy += letterLeft * (1.0 - letterRight) * kOpenerAfterWord;
            if (left == kSideDigit) easy += role.weight - role.afterDigit;
            break;
          default:
            break;
        }
        soft[b] += c * easy;
        hard[b] += c * odd;
      }
    }
  }
}

// How the ASCII letters of the sample judge each language: zero for the
// likeliest, down to -kAsciiCap.
std::vector<double> AsciiPriors(const TPageModel& model, const TSampleCounts& counts) {
  std::vector<double> priors(model.languages, 0.0);
  double best = -HUGE_VAL;
  for (std::size_t l = 0; l < model.languages; ++l) {
    double letters = 0.0;
    for (int k = 0; k < 26; ++k) letters += counts.ascii[k] * model.asciiWeights[l][k];
    priors[l] = kAsciiTrust * letters + (l < 32 ? kWordHit * counts.wordHits[l] : 0.0);
    best = std::max(best, priors[l]);
  }
  for (double& prior : priors) prior = std::max(-kAsciiCap, prior - best);
  // Text of many languages reads like none of them in particular.
  for (std::size_t l = 0; l < model.languages; ++l) {
    if (model.language[l].family == TScriptFamily::kLatin) priors[l] = -kMixedCost;
  }
  return priors;
}

TReading ReadPage(const TPageModel& model, const TSampleCounts& counts,
                  const std::vector<double>& priors, std::size_t page) {
  TReading reading;
  const TByteRole* roles = model.roles[page];
  for (int b = 0; b < 128; ++b) {
    if (counts.total[b] != 0 && roles[b].role == kRoleExcluded) return reading;
  }
  double soft[128] = {}, hard[128] = {}, alone[128] = {}, followed[128] = {};
  AddContextCosts(counts, roles, soft, hard, alone, followed);
  // What one occurrence of a letter or a joiner weighs in a language, on
  // average.
  const auto weightIn = [&](int b, std::size_t l) {
    if (roles[b].role == kRoleJoiner) {
      return roles[b].weight - (model.language[l].apostrophes ? 0.0 : kNoApostrophes);
    }
    double weight = static_cast<double>(model.LetterWeight(page, b, l));
    const std::uint8_t flags = model.LetterFlags(page, b, l);
    if (!(flags & kWordLetter)) weight -= kLoneLetter * alone[b] / counts.total[b];
    if (flags & kFinalLetter) weight -= kNotFinal * followed[b] / counts.total[b];
    return weight;
  };
  const auto byLanguage = [&](int b) {
    return IsLetter(roles[b].role) || roles[b].role == kRoleJoiner;
  };
  // The language the letters read best as, after the ASCII letters' say and
  // the family of the page.
  const TScriptFamily family = FamilyOf(page);
  double best = -HUGE_VAL;
  for (std::size_t l = 0; l < model.languages; ++l) {
    double judged = priors[l] - FamilyCost(model.language[l], family);
    for (int b = 0; b < 128; ++b) {
      if (counts.total[b] != 0 && byLanguage(b)) judged += CharCount(counts.total[b]) * weightIn(b, l);
    }
    if (judged > best) {
      best = judged;
      reading.language = l;
    }
  }
  reading.open = true;
  reading.asciiPrior = priors[reading.language];
  reading.familyCost = FamilyCost(model.language[reading.language], family);
  reading.score = reading.asciiPrior - reading.familyCost;
  for (int b = 0; b < 128; ++b) {
    const std::uint32_t n = counts.total[b];
    if (n == 0) continue;
    const TByteRole& role = roles[b];
    const double weight = byLanguage(b) ? weightIn(b, reading.language) : role.weight;
    reading.weights[b] = CharCount(n) * (weight - soft[b] / n);
    reading.hardCosts[b] = CostCount(n) * hard[b] / n;
    reading.letters[b] = IsLetter(role.role);
    reading.score += reading.weights[b] - reading.hardCosts[b];
    if (IsLetter(role.role) && model.language[reading.language].family == TScriptFamily::kCyrillic) {
      reading.surprise += n * (model.expected[reading.language] -
                               static_cast<double>(model.LetterWeight(page, b, reading.language)));
      reading.letterCount += n;
    }
    reading.hardTotal += hard[b];
  }
  return reading;
}

// How far reading `best` leads reading `rival`: what each byte adds, the
// ASCII letters' say and the family costs. Between pages of two families, a
// byte that stands once and is a letter in both readings adds at most
// kSingleByteLead beyond its hard costs: each page then serves other
// languages, and one letter that is foreign to the text in one reading may
// be a foreign name ("Liège" in Croatian text, "Ličge" in windows-1250) or a
// slip ("Vĺjer" in Swedish text) as well as the sign of the other page.
double Lead(const TSampleCounts& counts, const TReading& best, const TReading& rival,
            bool sameFamily) {
  double lead = best.asciiPrior - rival.asciiPrior;
  lead += rival.familyCost - best.familyCost;
  for (int b = 0; b < 128; ++b) {
    if (counts.total[b] == 0) continue;
    double weightLead = best.weights[b] - rival.weights[b];
    if (!sameFamily && counts.total[b] == 1 && best.letters[b] && rival.letters[b]) {
      weightLead = std::min(weightLead, kSingleByteLead);
    }
    lead += weightLead - best.hardCosts[b] + rival.hardCosts[b];
  }
  return lead;
}

double Lead(const TSampleCounts& counts, const std::array<TReading, kCodePageCount>& readings,
            std::size_t best, std::size_t rival) {
  return Lead(counts, readings[best], readings[rival], FamilyOf(best) == FamilyOf(rival));
}

// Whether the best reading reads like text at all: a sample in a code page
// not known here, or no text, reads best in some page too. Its hard costs
// per byte beyond ASCII stay small, and where it holds enough letters, they
// are about as likely in its language as that language's letters are on
// average.
bool Plausible(const TSampleCounts& counts, const TReading& reading) {
  double total = 0.0;
  for (std::uint32_t n : counts.total) total += n;
  if (reading.hardTotal > kMostHardPerByte * total) return false;
  return reading.letterCount < kLeastLettersJudged ||
         reading.surprise <= kMostSurprise * reading.letterCount;
}

// Whether two pages decode every byte above 0x7F that the sample holds alike.
bool DecodeAlike(const TSampleCounts& counts, std::size_t p, std::size_t q) {
  for (int b = 0; b < 128; ++b) {
    if (counts.total[b] != 0 && kCodePageUpperHalves[p][b] != kCodePageUpperHalves[q][b]) {
      return false;
    }
  }
  return true;
}

// Reads the sample in every page; false when it holds no byte above 0x7F.
// `weight` is the sum of the count weights of its bytes.
bool ReadPages(const std::uint8_t* data, std::size_t size, TSampleCounts& counts,
               std::array<TReading, kCodePageCount>& readings, double* weight) {
  // The counts are 32 bits wide; a sample beyond 1 GiB adds nothing.
  if (size > (std::size_t{1} << 30)) size = std::size_t{1} << 30;
  if (!CountSample(data, size, counts)) return false;
  const TPageModel& model = PageModel();
  const std::vector<double> priors = AsciiPriors(model, counts);
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    readings[page] = ReadPage(model, counts, priors, page);
  }
  *weight = 0.0;
  for (std::uint32_t n : counts.total) {
    *weight += CharCount(n);
  }
  return true;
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
  const auto counts = std::make_unique<TSampleCounts>();
  std::array<TReading, kCodePageCount> readings;
  double weight = 0.0;
  if (!ReadPages(data, size, *counts, readings, &weight)) return TCodePage::kUnknown;
  // The best reading; among readings that decode alike, the page listed
  // first, the most common one.
  std::size_t best = kCodePageCount;
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    if (readings[page].open &&
        (best == kCodePageCount || readings[page].score > readings[best].score)) {
      best = page;
    }
  }
  if (best == kCodePageCount || !Plausible(*counts, readings[best])) return TCodePage::kUnknown;
  std::size_t named = best;
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    if (!readings[page].open || page == best) continue;
    if (DecodeAlike(*counts, page, best)) {
      if (page < named) named = page;
    } else if (Lead(*counts, readings, best, page) < kMargin) {
      return TCodePage::kUnknown;
    }
  }
  return kNames[named].page;
}

std::string ExplainCodePageGuess(const std::uint8_t* data, std::size_t size) {
  const auto counts = std::make_unique<TSampleCounts>();
  std::array<TReading, kCodePageCount> readings;
  double weight = 0.0;
  if (!ReadPages(data, size, *counts, readings, &weight)) return "no byte above 0x7F\n";
  std::size_t count = 0;
  const TTextLanguage* languages = TextLanguages(&count);
  std::string text;
  char line[200];
  std::size_t best = kCodePageCount, rival = kCodePageCount;
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    if (readings[page].open &&
        (best == kCodePageCount || readings[page].score > readings[best].score)) {
      best = page;
    }
  }
  for (std::size_t page = 0; best != kCodePageCount && page < kCodePageCount; ++page) {
    if (readings[page].open && !DecodeAlike(*counts, page, best) &&
        (rival == kCodePageCount ||
         Lead(*counts, readings, best, page) < Lead(*counts, readings, best, rival))) {
      rival = page;
    }
  }
  if (best != kCodePageCount && rival != kCodePageCount) {
    std::snprintf(line, sizeof line, "best %s (%s, %.2f per byte) leads %s (%s) by %.2f\n",
                  kNames[best].name, languages[readings[best].language].name,
                  readings[best].score / weight, kNames[rival].name,
                  languages[readings[rival].language].name,
                  Lead(*counts, readings, best, rival));
    text += line;
  }
  text += "ASCII letters:";
  const std::vector<double> priors = AsciiPriors(PageModel(), *counts);
  for (std::size_t l = 0; l < count; ++l) {
    if (priors[l] > -kAsciiCap) {
      std::snprintf(line, sizeof line, " %s %.1f", languages[l].name, priors[l]);
      text += line;
    }
  }
  text += "\n";
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    if (!readings[page].open) {
      std::snprintf(line, sizeof line, "%-13s ruled out\n", kNames[page].name);
    } else {
      std::snprintf(line, sizeof line, "%-13s %9.2f  %6.2f per byte  %s\n", kNames[page].name,
                    readings[page].score, readings[page].score / weight,
                    languages[readings[page].language].name);
    }
    text += line;
  }
  return text;
}
