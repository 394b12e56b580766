#include "detect/code_page_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "detect/code_page.h"
#include "detect/code_page_context.h"
#include "detect/code_page_text.h"

// Here rather than from the maths library: that library is loaded by every
// run, also by the many that never guess a code page, and loading it cost a
// run over one small file 5 % of its time. Worked in 64-bit precision and
// rounded once, it is as exact as the library's (at most one unit in the
// last place from it) and the same on every platform.
double NaturalLog(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
  bits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;  // into [1, 2)
  double mantissa;
  std::memcpy(&mantissa, &bits, sizeof mantissa);
  long double m = mantissa;
  if (m > 1.41421356237309504880L) {
    m /= 2;
    ++exponent;
  }
  // log m = 2 atanh s, s = (m - 1) / (m + 1), |s| < 0.172: 13 terms reach
  // beyond the 64 bits.
  const long double s = (m - 1) / (m + 1);
  const long double s2 = s * s;
  long double sum = 0;
  for (int k = 25; k >= 1; k -= 2) sum = sum * s2 + 1.0L / k;
  return static_cast<double>(exponent * 0.693147180559945309417232121458176568L + 2 * s * sum);
}

namespace {

// ---------------------------------------------------------------------------
// The weights, as natural logarithms of how likely a character of text is.

// A letter beyond ASCII weighs the share of such letters among the letters
// of text in its script, times the letter's share among them in the
// language the reading is judged in; a letter that language does not hold
// weighs as if that share were kForeignLetterShare. The share of letters
// beyond ASCII is taken alike for every language in Latin script: it varies
// as much with the kind of text as with the language (a list of place names
// holds many), and would favour the languages with many such letters for
// any text that holds many. Text in Cyrillic script holds ASCII letters in
// commands, options and names.
constexpr double kLatinBeyondAscii = 0.04;
constexpr double kCyrillicBeyondAscii = 0.85;
constexpr double kForeignLetterShare = 0.0003;
// The shares of a Latin-script language's few letters beyond ASCII are
// rough and vary with the kind of text; they count at half their logarithm,
// so that whether a language holds a letter at all decides more than how
// often it does (æ in ibm850 against ë in macintosh). The shares of
// Cyrillic letters, the whole alphabet, count in full.
constexpr double kLatinShareTrust = 0.5;
// Signs by their use (code_page_text.h); box drawing, with which DOS text
// draws its tables and frames.
constexpr double kCommonSign = -6.0;
constexpr double kUsualSign = -8.5;
constexpr double kJoinerSign = -7.0;
constexpr double kRareSign = -12.0;
constexpr double kBoxSign = -7.0;

// What a language costs when read in a page of another family (German text
// in windows-1250).
constexpr double kOtherFamily = 3.0;

// The ASCII letters tell which languages the sample is likely in: the
// log-likelihood of each letter after the one before it (or the start of a
// word, and of the end of a word after its last letter) under each
// language's pairs (code_page_context.h), and of each being an ASCII letter
// at all, times kPairTrust, plus kWordHit for each of the language's common
// words the sample holds, less the best language's, and never below
// -kAsciiCap. The pairs come from lists of words rather than text, and text
// holds foreign words, so they tip close cases without overruling the
// letters beyond ASCII. Text in Cyrillic script holds ASCII letters in
// commands, options and English words: it takes the pairs of English.
constexpr double kPairTrust = 0.25;
constexpr double kWordHit = 3.5;
constexpr double kAsciiCap = 12.0;
// A byte that is no letter in Latin script, for TPageModel::letterOf.
constexpr std::uint16_t kNoLetter = 0xFFFF;
// The tables of pairs, at most; and no table.
constexpr std::size_t kPairTables = 32;
static_assert(std::size(kAsciiPairTables) <= kPairTables);
constexpr std::size_t kNoPairs = kPairTables;
// Text of many languages (the last language of code_page_text.h) counts as
// this much less likely than text of the language the ASCII letters point
// to.
constexpr double kMixedCost = 6.0;

// Hard costs: what text rarely does, each occurrence evidence.
// An upper-case letter after a lower-case one in a word ("fÅr"), a
// lower-case one after two upper-case ones ("CONSERVê").
constexpr double kCaseBreak = 8.0;
// A Cyrillic letter beside a Latin one.
constexpr double kScriptMix = 6.0;
// A sign other than an apostrophe or the like with letters on both sides
// ("bene”tigt").
constexpr double kSignInWord = 5.0;
// Box drawing beside a letter, for each side.
constexpr double kBoxByLetter = 5.0;
// A letter beyond ASCII for the third time or more in a row ("ÄÄÄ" is
// "───" in ibm850).
constexpr double kLetterRepeat = 12.0;

// Soft costs: what text does less often than the alternative; they weigh
// like the characters themselves.
// An upper-case letter that begins a word.
constexpr double kCapital = 1.0;
// A sign other than punctuation beside a letter, for each side ("½Ñó«®" for
// "левой" in ibm866, "€gypte" for "Ägypte" in macintosh, "Men³" for "Menü"
// in ibm850).
constexpr double kSignByLetter = 3.0;
// Box drawing with no box drawing beside it: frames and tables join their
// pieces ("╖" alone for "À" in ibm437).
constexpr double kLoneBox = 5.0;
// A quote that opens, after a word and before none ("a ‚t‚" for "a été" in
// windows-1252).
constexpr double kOpenerAfterWord = 3.0;
// A dash at one side of a word only ("encontr— nombre" for "encontró nombre"
// in windows-1252), an ellipsis before a word and after none ("…ffentlich"
// for "Öffentlich").
constexpr double kDashAtWord = 3.0;
constexpr double kTrailingBeforeWord = 3.0;
// An upper-case letter between one upper-case letter and a lower-case one
// ("DÈcodeur" for "Décodeur" in macintosh): words begin with one capital.
constexpr double kCapitalBeforeLower = 3.0;
// A letter right after a digit ("3ş" where "3º" is meant).
constexpr double kLetterAfterDigit = 1.5;
// A letter that stands alone, where its language has no word of that one
// letter.
constexpr double kLoneLetter = 1.5;
// A letter that a language has only at the end of a word, inside one
// ("opciùn" for "opción" in ibm850: Italian has ù only at the end).
constexpr double kNotFinal = 4.0;
// An apostrophe inside a word of a language that has none there ("l’nea"
// for "línea" in windows-1252).
constexpr double kNoApostrophes = 3.0;

// The ASCII letters beside a letter beyond ASCII (code_page_context.h): each
// neighbour adds its figure in the language times kContextTrust. The figures
// come from lists of words, each counted once, rather than from text, which
// uses some words far more often than others.
constexpr double kContextTrust = 0.5;

// A byte that stands many times is still one piece of evidence: a text
// that holds one letter beyond ASCII a hundred times ("Tilg\x91ngelig", æ in
// ibm850 and ë in macintosh) proves no more about it than one language's
// share of that letter against another's. So a byte's weight counts at most
// kFullCount times; its hard costs count in full up to kFullCount
// occurrences and with the logarithm of the count beyond.
constexpr double kFullCount = 3.0;

// Between pages of two families, a byte that stands once and is a letter in
// both readings leads by at most this much beyond its hard costs: each page
// serves other languages, and one letter foreign to the text in one reading
// may be a foreign name ("Liège" in Croatian text, "Ličge" in windows-1250)
// or a slip ("Vĺjer" in Swedish text) as well as the mark of the other page.
// So does a byte that is a letter in both readings as text of many
// languages, however often it stands: a list of names holds "Apurinã" as
// well as "Bacău", and the one byte that tells the two pages apart may be
// in one name many times.
constexpr double kSingleByteLead = 3.0;

// How a reading must read at all (Plausible): at most this much hard cost
// on average per byte beyond ASCII; and, read as a Cyrillic language, once
// it holds kLeastLettersJudged letters, their weights at most kMostSurprise
// below that language's average per letter. Greek text read as
// windows-1251 holds Cyrillic letters, but not as Russian has them. (The
// letters beyond ASCII of a Latin-script language are too few for that
// test, and foreign names bring in others.) Read as text of many
// languages, at most kMostMixedSurprise below: a list of Latvian names in
// windows-1250 holds "ď", "ň", "ű" and "ţ" side by side, letters that few
// names of any language hold, where a list in its own page holds the
// common letters of many.
constexpr double kMostHardPerByte = 0.15;
constexpr double kLeastLettersJudged = 20.0;
constexpr double kMostSurprise = 0.6;
constexpr double kMostMixedSurprise = 0.3;

double CharCount(std::uint32_t n) { return n < kFullCount ? n : kFullCount; }
double CostCount(std::uint32_t n) {
  return n <= kFullCount ? n : kFullCount * (1.0 + NaturalLog(n / kFullCount));
}

// ---------------------------------------------------------------------------
// What each byte is in each page.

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
  double weight;      // of a sign or box drawing; letters are weighed by language
  double afterDigit;  // of a sign right after a digit
  bool byWords;       // a sign that stands by words: no cost beside a letter
  bool opens;         // a sign that stands before a word, never after one
  TSignUse use;       // of a sign
};

bool IsLetter(TRole role) { return role == kRoleLatin || role == kRoleCyrillic; }

TScriptFamily FamilyOf(std::size_t page) {
  switch (static_cast<TCodePage>(page + 1)) {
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

// What a language costs when read in a page of `family`.
double FamilyCost(const TTextLanguage& language, TScriptFamily family) {
  if (language.family == family) return 0.0;
  if (language.family == TScriptFamily::kLatin && family != TScriptFamily::kCyrillic) return 0.0;
  return kOtherFamily;
}

double BeyondAscii(const TTextLanguage& language) {
  return language.family == TScriptFamily::kCyrillic ? kCyrillicBeyondAscii : kLatinBeyondAscii;
}

double ShareTrust(const TTextLanguage& language) {
  return language.family == TScriptFamily::kCyrillic ? 1.0 : kLatinShareTrust;
}

TByteRole SignRole(char32_t sign) {
  const TSignUse use = SignUse(sign);
  switch (use) {
    case TSignUse::kPunctuation:
    case TSignUse::kDash:
    case TSignUse::kTrailing:
      return {kRoleSign, false, kCommonSign, kCommonSign, true, false, use};
    case TSignUse::kOpening: return {kRoleSign, false, kCommonSign, kCommonSign, true, true, use};
    case TSignUse::kCommon:
    case TSignUse::kUnit:
      return {kRoleSign, false, kCommonSign, kCommonSign, false, false, use};
    case TSignUse::kUsual: return {kRoleSign, false, kUsualSign, kUsualSign, false, false, use};
    case TSignUse::kNumeric: return {kRoleSign, false, kUsualSign, kCommonSign, false, false, use};
    case TSignUse::kJoiner: return {kRoleJoiner, false, kJoinerSign, kJoinerSign, true, false, use};
    case TSignUse::kRare: break;
  }
  return {kRoleSign, false, kRareSign, kRareSign, false, false, use};
}

constexpr std::uint8_t kWordLetter = 1;   // a word of one letter
constexpr std::uint8_t kFinalLetter = 2;  // only at the end of a word

// The weights of every byte of every page in every language, worked out once.
struct TPageModel {
  std::size_t languages = 0;
  const TTextLanguage* language = nullptr;
  TByteRole roles[kCodePageCount][128];
  // [page][byte][language]: the weight of a letter byte, and its flags.
  std::vector<float> letterWeights;
  std::vector<std::uint8_t> letterFlags;
  // What a letter of each language weighs on average in its text.
  std::vector<double> expected;
  // [page][language]: FamilyCost of the language in the page's family.
  std::vector<double> familyCosts;
  // How likely each pair of classes of code_page_context.h is in the words
  // of each language: [pair][table], every table of kAsciiPairTables in one row
  // for each pair, so that a pair of the sample is weighed in all of them
  // at once. [language]: its table, or kNoPairs for the mixed text, whose
  // ASCII letters say nothing; and the logarithm of the share of ASCII
  // letters among the letters of its text.
  std::vector<std::array<std::int8_t, kPairTables>> pairRows;
  std::vector<std::size_t> pairTable;
  std::vector<double> asciiShare;
  // [page][byte]: the letter a byte stands for in a page, as its place among
  // the letters of every page, or kNoLetter where it is none in Latin
  // script. And the languages that weigh the neighbours of each of those
  // letters, each with the figures it weighs them by: for letter i,
  // contextUses from contextFrom[i] to contextFrom[i + 1].
  std::uint16_t letterOf[kCodePageCount][128];
  struct TContextUse {
    std::uint8_t language;
    const TLetterContext* context;
  };
  std::vector<TContextUse> contextUses;
  std::vector<std::uint32_t> contextFrom;
  // [first page][later page]: the bytes that the two pages, of one family,
  // read alike: the same role and, for a letter, the same weights and
  // flags in every language. A sample of such bytes only reads alike in
  // both, so the later takes the first one's reading.
  TByteSet readAlike[kCodePageCount][kCodePageCount];

  std::size_t At(std::size_t page, int byte, std::size_t l) const {
    return (page * 128 + byte) * languages + l;
  }
  double LetterWeight(std::size_t page, int byte, std::size_t l) const {
    return letterWeights[At(page, byte, l)];
  }
  std::uint8_t LetterFlags(std::size_t page, int byte, std::size_t l) const {
    return letterFlags[At(page, byte, l)];
  }
  TEntries<TContextUse> ContextUses(std::uint16_t letter) const {
    return {contextUses.data() + contextFrom[letter], contextUses.data() + contextFrom[letter + 1]};
  }
};

// The letters of every page, each once, in order, and for each page's
// letter byte its place among them: a language's weight of a letter is the
// same in every page that holds it, and is worked out once.
struct TPageLetters {
  std::vector<char32_t> letters;
  std::uint16_t index[kCodePageCount][128] = {};
};

TPageLetters PageLetters(const TPageModel& model) {
  TPageLetters made;
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    for (int byte = 0; byte < 128; ++byte) {
      if (IsLetter(model.roles[page][byte].role)) {
        made.letters.push_back(kCodePageFacts[page][byte].lower);
      }
    }
  }
  std::sort(made.letters.begin(), made.letters.end());
  made.letters.erase(std::unique(made.letters.begin(), made.letters.end()), made.letters.end());
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    for (int byte = 0; byte < 128; ++byte) {
      if (!IsLetter(model.roles[page][byte].role)) continue;
      const char32_t lower = kCodePageFacts[page][byte].lower;
      made.index[page][byte] = static_cast<std::uint16_t>(
          std::lower_bound(made.letters.begin(), made.letters.end(), lower) - made.letters.begin());
    }
  }
  return made;
}

void AddLanguageWeights(TPageModel& model, const TPageLetters& pageLetters, std::size_t l) {
  const TTextLanguage& language = model.language[l];
  double total = 0.0, entropy = 0.0;
  for (std::size_t k = 0; k < language.count; ++k) total += language.letters[k].percent;
  for (std::size_t k = 0; k < language.count; ++k) {
    const double share = language.letters[k].percent / total;
    entropy += share * NaturalLog(share);
  }
  const double beyond = NaturalLog(BeyondAscii(language));
  model.expected[l] = beyond + ShareTrust(language) * entropy;
  const std::size_t count = pageLetters.letters.size();
  std::vector<float> weights(count);
  std::vector<std::uint8_t> flags(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t lower = pageLetters.letters[i];
    double share = 0.0;
    for (std::size_t k = 0; k < language.count; ++k) {
      if (language.letters[k].letter == lower) share = language.letters[k].percent / total;
    }
    weights[i] = static_cast<float>(share > 0.0 ? beyond + ShareTrust(language) * NaturalLog(share)
                                                : beyond + NaturalLog(kForeignLetterShare));
    for (const char32_t* w = language.wordLetters; *w != 0; ++w) {
      if (*w == lower) flags[i] |= kWordLetter;
    }
    for (const char32_t* w = language.finalLetters; *w != 0; ++w) {
      if (*w == lower) flags[i] |= kFinalLetter;
    }
  }
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    for (int byte = 0; byte < 128; ++byte) {
      if (!IsLetter(model.roles[page][byte].role)) continue;
      const std::size_t i = pageLetters.index[page][byte];
      model.letterWeights[model.At(page, byte, l)] = weights[i];
      model.letterFlags[model.At(page, byte, l)] = flags[i];
    }
  }
}

// Which figures of code_page_context.h each language weighs the neighbours
// of each letter it holds by: its own; those of mixed text where its words
// hold the letter too seldom to give any. Cyrillic letters stand beside
// Cyrillic ones, not beside ASCII letters, and get none.
void AddContextUses(TPageModel& model, const TPageLetters& pageLetters) {
  const std::size_t letters = pageLetters.letters.size();
  std::vector<const TLetterContext*> own(model.languages * letters, nullptr);
  std::size_t mixed = model.languages;
  for (std::size_t l = 0; l < model.languages; ++l) {
    if (model.language[l].family == TScriptFamily::kLatin) mixed = l;
  }
  for (const TLetterContext& context : kLetterContexts) {
    const auto letter = std::lower_bound(pageLetters.letters.begin(), pageLetters.letters.end(),
                                         context.letter);
    if (letter == pageLetters.letters.end() || *letter != context.letter) continue;
    for (std::size_t l = 0; l < model.languages; ++l) {
      if (std::strcmp(model.language[l].name, context.language) == 0) {
        own[l * letters + static_cast<std::size_t>(letter - pageLetters.letters.begin())] =
            &context;
      }
    }
  }
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    for (int byte = 0; byte < 128; ++byte) {
      model.letterOf[page][byte] =
          model.roles[page][byte].role == kRoleLatin ? pageLetters.index[page][byte] : kNoLetter;
    }
  }
  model.contextFrom.assign(letters + 1, 0);
  for (std::size_t i = 0; i < letters; ++i) {
    model.contextFrom[i] = static_cast<std::uint32_t>(model.contextUses.size());
    const char32_t lower = pageLetters.letters[i];
    for (std::size_t l = 0; l < model.languages; ++l) {
      const TTextLanguage& language = model.language[l];
      if (language.family == TScriptFamily::kCyrillic) continue;
      const bool holds = std::any_of(language.letters, language.letters + language.count,
                                     [lower](const TLetterShare& s) { return s.letter == lower; });
      if (!holds) continue;
      const TLetterContext* context = own[l * letters + i];
      if (context == nullptr && mixed < model.languages) context = own[mixed * letters + i];
      if (context != nullptr) model.contextUses.push_back({static_cast<std::uint8_t>(l), context});
    }
  }
  model.contextFrom[letters] = static_cast<std::uint32_t>(model.contextUses.size());
}

// Whether byte `byte` weighs its neighbours alike in pages p and q: as one
// letter, or in no language at all.
bool ContextAlike(const TPageModel& model, std::size_t p, std::size_t q, int byte) {
  const std::uint16_t a = model.letterOf[p][byte], b = model.letterOf[q][byte];
  const auto none = [&model](std::uint16_t letter) {
    return letter == kNoLetter || model.contextFrom[letter] == model.contextFrom[letter + 1];
  };
  return a == b || (none(a) && none(b));
}

void AddAsciiPairs(TPageModel& model) {
  model.pairRows.assign(kAsciiPairs, {});
  for (std::size_t t = 0; t < std::size(kAsciiPairTables); ++t) {
    for (int first = 0; first < kContextClasses; ++first) {
      for (int second = 0; second < kContextClasses; ++second) {
        model.pairRows[AsciiPairIndex(first, second)][t] = kAsciiPairTables[t].next[first][second];
      }
    }
  }
  model.pairTable.assign(model.languages, kNoPairs);
  model.asciiShare.assign(model.languages, 0.0);
  for (std::size_t l = 0; l < model.languages; ++l) {
    const TTextLanguage& language = model.language[l];
    model.asciiShare[l] = NaturalLog(1.0 - BeyondAscii(language));
    const char* name = language.family == TScriptFamily::kCyrillic ? "English" : language.name;
    for (std::size_t t = 0; t < std::size(kAsciiPairTables); ++t) {
      if (std::strcmp(kAsciiPairTables[t].language, name) == 0) model.pairTable[l] = t;
    }
  }
}

TPageModel MakePageModel() {
  TPageModel model;
  model.language = TextLanguages(&model.languages);
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    for (int byte = 0; byte < 128; ++byte) {
      const TCodePageCharFacts& facts = kCodePageFacts[page][byte];
      TByteRole& role = model.roles[page][byte];
      switch (facts.kind) {
        case kUndefined:
        case kControl:
          role = {kRoleExcluded, false, 0.0, 0.0, false, false, TSignUse::kRare};
          break;
        case kBox:
          role = {kRoleBox, false, kBoxSign, kBoxSign, false, false, TSignUse::kRare};
          break;
        case kOther:
          role = SignRole(kCodePageUpperHalves[page][byte]);
          break;
        case kLatinLetter:
        case kCyrillicLetter:
          // The f with hook is the florin sign, and the mark of a function in
          // maths; no language the guess knows writes it as a letter.
          if (facts.lower == U'ƒ') {
            role = SignRole(kCodePageUpperHalves[page][byte]);
            break;
          }
          role = {facts.kind == kLatinLetter ? kRoleLatin : kRoleCyrillic, facts.upper, 0.0, 0.0,
                  true, false, TSignUse::kRare};
          break;
      }
    }
  }
  const std::size_t size = kCodePageCount * 128 * model.languages;
  model.letterWeights.assign(size, 0.0f);
  model.letterFlags.assign(size, 0);
  model.expected.resize(model.languages);
  const TPageLetters pageLetters = PageLetters(model);
  for (std::size_t l = 0; l < model.languages; ++l) AddLanguageWeights(model, pageLetters, l);
  AddContextUses(model, pageLetters);
  AddAsciiPairs(model);
  model.familyCosts.resize(kCodePageCount * model.languages);
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    for (std::size_t l = 0; l < model.languages; ++l) {
      model.familyCosts[page * model.languages + l] =
          FamilyCost(model.language[l], FamilyOf(page));
    }
  }
  // Only an earlier page lends its reading to a later one.
  for (std::size_t p = 0; p < kCodePageCount; ++p) {
    for (std::size_t q = p + 1; q < kCodePageCount; ++q) {
      if (FamilyOf(p) != FamilyOf(q)) continue;
      for (int byte = 0; byte < 128; ++byte) {
        const TByteRole& a = model.roles[p][byte];
        const TByteRole& b = model.roles[q][byte];
        bool alike = a.role == b.role && a.upper == b.upper && a.weight == b.weight &&
                     a.afterDigit == b.afterDigit && a.byWords == b.byWords && a.opens == b.opens &&
                     a.use == b.use;
        // One letter has one weight and one set of flags per language,
        // whichever page holds it.
        const bool sameLetter = IsLetter(a.role) &&
                                pageLetters.index[p][byte] == pageLetters.index[q][byte];
        for (std::size_t l = 0; l < model.languages && alike && !sameLetter; ++l) {
          alike = model.LetterWeight(p, byte, l) == model.LetterWeight(q, byte, l) &&
                  model.LetterFlags(p, byte, l) == model.LetterFlags(q, byte, l);
        }
        alike = alike && (sameLetter || ContextAlike(model, p, q, byte));
        if (alike) model.readAlike[p][q].Add(byte);
      }
    }
  }
  return model;
}

const TPageModel& PageModel() {
  static const TPageModel model = MakePageModel();
  return model;
}

// ---------------------------------------------------------------------------
// Reading the sample.

// What the sample's bytes cost in one page beyond their weights, each
// byte's costs over all its occurrences: `hard` and `soft` as above.
// `alone` counts the letters that stand alone, which only some languages'
// letters do; `followed` those that a letter follows, which some languages'
// letters never are.
void AddContextCosts(const TSampleCounts& counts, const TPresentBytes& present,
                     const TByteRole* roles, double* soft, double* hard, double* alone,
                     double* followed) {
  // Pairs of bytes above 0x7F: what falls on the second byte, and for each
  // byte how many of its neighbours above 0x7F are letters in this page.
  // Only the entries of the bytes present are read, so only they are
  // cleared: a tree of small 8-bit files would otherwise pay for clearing
  // whole tables more than for reading its samples.
  double letterBefore[128], highBefore[128], letterAfter[128], highAfter[128], boxBeside[128];
  for (const int b : present) {
    letterBefore[b] = highBefore[b] = letterAfter[b] = highAfter[b] = boxBeside[b] = 0.0;
  }
  for (const int a : present) {
    const TByteRole& first = roles[a];
    for (const int b : present) {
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
  for (const int b : present) {
    const TByteRole& role = roles[b];
    if (IsLetter(role.role)) hard[b] += counts.repeats[b] * kLetterRepeat;
    if (role.role == kRoleBox) soft[b] += std::max(0.0, counts.total[b] - boxBeside[b]) * kLoneBox;
    // Where a neighbour is above 0x7F, the share of letters among the
    // byte's neighbours there stands for whether it is a letter.
    const double highLetterBefore = highBefore[b] > 0 ? letterBefore[b] / highBefore[b] : 0.0;
    const double highLetterAfter = highAfter[b] > 0 ? letterAfter[b] / highAfter[b] : 0.0;
    for (const TAroundCount& cell : present.CellsOf(b)) {
      const int left = cell.left, right = cell.right;
      const std::uint32_t c = cell.count;
      const double letterLeft = left == kSideHigh ? highLetterBefore : IsAsciiLetterSide(left);
      const double letterRight =
          right == kSideHigh ? highLetterAfter : IsAsciiLetterSide(right);
      double easy = 0.0, odd = 0.0;
      switch (role.role) {
        case kRoleLatin:
        case kRoleCyrillic:
          if (role.upper) {
            if (left == kSideLower) odd += kCaseBreak;
            else if (left == kSideDigit || left == kSideOther) easy += kCapital;
            else if (left == kSideUpper && right == kSideLower) easy += kCapitalBeforeLower;
          } else if (right == kSideUpper || left == kSideCaps) {
            odd += kCaseBreak;
          }
          if (role.role == kRoleCyrillic) {
            odd += (IsAsciiLetterSide(left) + IsAsciiLetterSide(right)) * kScriptMix;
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
          // The micro sign stands right before the letter of its unit.
          if (!role.byWords) {
            const double costsRight = role.use == TSignUse::kUnit ? 0.0 : letterRight;
            easy += (letterLeft + costsRight) * kSignByLetter;
          }
          if (role.opens) easy += letterLeft * (1.0 - letterRight) * kOpenerAfterWord;
          if (role.use == TSignUse::kDash) {
            easy += (letterLeft * (1.0 - letterRight) + letterRight * (1.0 - letterLeft)) *
                    kDashAtWord;
          }
          if (role.use == TSignUse::kTrailing) {
            easy += letterRight * (1.0 - letterLeft) * kTrailingBeforeWord;
          }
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

// The pairs the sample holds, each times its weight, in every table at
// once: sums[t] for table t. The pairs counted (those of the words that
// start in the first 8 KiB, and so of the first 64 KiB at most), each
// weighing at most 128, fit 32 bits.
void SumPairs(const TPageModel& model, const TSampleCounts& counts, std::int32_t* sums) {
  for (std::size_t t = 0; t < kPairTables; ++t) sums[t] = 0;
  // The pairs the sample holds, found four counts at a time: a sample holds
  // a few hundred of the 1024 at most.
  std::uint16_t held[kAsciiPairs];
  std::uint32_t heldCount = 0;
  for (std::uint32_t pair = 0; pair < kAsciiPairs; pair += 4) {
    std::uint64_t four;
    std::memcpy(&four, counts.asciiPairs + pair, sizeof four);
    if (four == 0) continue;
    for (std::uint32_t k = 0; k < 4; ++k) {
      if (counts.asciiPairs[pair + k] != 0) held[heldCount++] = static_cast<std::uint16_t>(pair + k);
    }
  }
  const auto add = [&](int pair) {
    const std::int32_t n = static_cast<std::int32_t>(counts.asciiPairs[pair]);
    const std::array<std::int8_t, kPairTables>& row = model.pairRows[pair];
    for (std::size_t t = 0; t < kPairTables; ++t) sums[t] += n * row[t];
  };
  std::uint32_t k = 0;
#if defined(__SSE2__)
  // Two pairs at a time: their weights side by side in 16 bits, multiplied
  // by their counts and the two products added in one step. A count beyond
  // 16 bits (a word of thousands of letters) takes the plain way.
  static_assert(kPairTables == 32);
  __m128i acc[8];
  for (__m128i& a : acc) a = _mm_setzero_si128();
  for (; k + 2 <= heldCount; k += 2) {
    const int first = held[k], second = held[k + 1];
    const std::uint32_t one = counts.asciiPairs[first], other = counts.asciiPairs[second];
    if ((one | other) > 0x7FFF) {
      add(first);
      add(second);
      continue;
    }
    const __m128i n = _mm_set1_epi32(static_cast<int>(one | other << 16));
    for (int half = 0; half < 2; ++half) {
      const __m128i a = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(model.pairRows[first].data() + 16 * half));
      const __m128i b = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(model.pairRows[second].data() + 16 * half));
      const __m128i low = _mm_unpacklo_epi8(a, b), high = _mm_unpackhi_epi8(a, b);
      // Each byte into the upper half of 16 bits, then shifted down with
      // its sign.
      const __m128i words[4] = {
          _mm_srai_epi16(_mm_unpacklo_epi8(low, low), 8),
          _mm_srai_epi16(_mm_unpackhi_epi8(low, low), 8),
          _mm_srai_epi16(_mm_unpacklo_epi8(high, high), 8),
          _mm_srai_epi16(_mm_unpackhi_epi8(high, high), 8),
      };
      for (int q = 0; q < 4; ++q) {
        acc[4 * half + q] = _mm_add_epi32(acc[4 * half + q], _mm_madd_epi16(words[q], n));
      }
    }
  }
  std::int32_t vector[kPairTables];
  for (int q = 0; q < 8; ++q) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(vector + 4 * q), acc[q]);
  }
  for (std::size_t t = 0; t < kPairTables; ++t) sums[t] += vector[t];
#endif
  for (; k < heldCount; ++k) add(held[k]);
}

// Into `priors`, whose room is kept from sample to sample.
void AsciiPriors(const TPageModel& model, const TSampleCounts& counts,
                 std::vector<double>& priors) {
  priors.assign(model.languages, 0.0);
  const double letters = counts.asciiLetters;
  std::int32_t sums[kPairTables];
  SumPairs(model, counts, sums);
  double best = -HUGE_VAL;
  for (std::size_t l = 0; l < model.languages; ++l) {
    if (model.pairTable[l] == kNoPairs) continue;
    priors[l] = kPairTrust * (sums[model.pairTable[l]] / kContextUnits +
                              letters * model.asciiShare[l]) +
                (l < 32 ? kWordHit * counts.wordHits[l] : 0.0);
    best = std::max(best, priors[l]);
  }
  for (double& prior : priors) prior = std::max(-kAsciiCap, prior - best);
  // Text of many languages reads like none of them in particular.
  for (std::size_t l = 0; l < model.languages; ++l) {
    if (model.language[l].family == TScriptFamily::kLatin) priors[l] = -kMixedCost;
  }
}

// Reads the sample in `page` into `reading`, which keeps its arrays between
// samples: only the entries of the bytes present are written, and only
// they are read.
void ReadPage(const TPageModel& model, const TSampleReadings& readings, std::size_t page,
              TReading& reading) {
  const TSampleCounts& counts = readings.counts;
  const TPresentBytes& present = readings.present;
  const std::vector<double>& priors = readings.asciiPriors;
  reading.open = false;
  reading.score = reading.asciiPrior = reading.familyCost = 0.0;
  reading.language = 0;
  reading.surprise = reading.letterCount = reading.hardTotal = 0.0;
  const TByteRole* roles = model.roles[page];
  for (const int b : present) {
    if (roles[b].role == kRoleExcluded) return;
  }
  double soft[128], hard[128], alone[128], followed[128];
  for (const int b : present) soft[b] = hard[b] = alone[b] = followed[b] = 0.0;
  AddContextCosts(counts, present, roles, soft, hard, alone, followed);
  // The costs of standing alone and of being followed, per occurrence, are
  // worked out once rather than for each language.
  double aloneCost[128], followedCost[128];
  for (const int b : present) {
    aloneCost[b] = kLoneLetter * alone[b] / counts.total[b];
    followedCost[b] = kNotFinal * followed[b] / counts.total[b];
  }
  // What one occurrence of a letter or a joiner weighs in a language, on
  // average.
  const auto weightIn = [&](int b, std::size_t l) {
    if (roles[b].role == kRoleJoiner) {
      return roles[b].weight - (model.language[l].apostrophes ? 0.0 : kNoApostrophes);
    }
    // Chosen, not branched on: whether a language has a letter as a word
    // or at a word's end follows no pattern the processor could learn.
    const double weight = model.LetterWeight(page, b, l);
    const std::uint8_t flags = model.LetterFlags(page, b, l);
    return weight - ((flags & kWordLetter) ? 0.0 : aloneCost[b]) -
           ((flags & kFinalLetter) ? followedCost[b] : 0.0);
  };
  const auto byLanguage = [&](int b) {
    return IsLetter(roles[b].role) || roles[b].role == kRoleJoiner;
  };
  // What the neighbours of one occurrence of a letter weigh in each
  // language that weighs them, worked out once for each byte and letter.
  const auto besideWeights = [&](int b) {
    return readings.besideWeights.data() + readings.besideAt[page][b];
  };
  // The language the letters read best as, after the ASCII letters' say and
  // the family of the page; judged byte by byte over all languages at once,
  // which adds each language's terms in the order language by language
  // would.
  const double* const familyCosts = &model.familyCosts[page * model.languages];
  double judged[kMostTextLanguages];
  for (std::size_t l = 0; l < model.languages; ++l) judged[l] = priors[l] - familyCosts[l];
  for (const int b : present) {
    if (!byLanguage(b)) continue;
    const double count = CharCount(counts.total[b]);
    for (std::size_t l = 0; l < model.languages; ++l) judged[l] += count * weightIn(b, l);
    if (model.letterOf[page][b] == kNoLetter) continue;
    const double* beside = besideWeights(b);
    for (const TPageModel::TContextUse& use : model.ContextUses(model.letterOf[page][b])) {
      judged[use.language] += count * *beside++;
    }
  }
  double best = -HUGE_VAL;
  for (std::size_t l = 0; l < model.languages; ++l) {
    if (judged[l] > best) {
      best = judged[l];
      reading.language = l;
    }
  }
  const TTextLanguage& language = model.language[reading.language];
  reading.open = true;
  reading.asciiPrior = priors[reading.language];
  reading.familyCost = familyCosts[reading.language];
  reading.score = reading.asciiPrior - reading.familyCost;
  for (const int b : present) {
    const std::uint32_t n = counts.total[b];
    const TByteRole& role = roles[b];
    double weight = byLanguage(b) ? weightIn(b, reading.language) : role.weight;
    if (model.letterOf[page][b] != kNoLetter) {
      const double* beside = besideWeights(b);
      for (const TPageModel::TContextUse& use : model.ContextUses(model.letterOf[page][b])) {
        if (use.language == reading.language) weight += *beside;
        ++beside;
      }
    }
    reading.weights[b] = CharCount(n) * (weight - soft[b] / n);
    reading.hardCosts[b] = readings.costCounts[b] * hard[b] / n;
    reading.letters[b] = IsLetter(role.role);
    reading.score += reading.weights[b] - reading.hardCosts[b];
    reading.hardTotal += hard[b];
    if (IsLetter(role.role) && (language.family == TScriptFamily::kCyrillic ||
                                language.family == TScriptFamily::kLatin)) {
      reading.surprise +=
          n * (model.expected[reading.language] - model.LetterWeight(page, b, reading.language));
      reading.letterCount += n;
    }
  }
}

// What the ASCII letters beside each byte weigh, per occurrence, in each
// language that weighs them (code_page_context.h), for each letter the byte
// stands for in some page: most pages that read a byte as a letter read it
// as the same one.
void WeighBeside(const TPageModel& model, TSampleReadings& readings) {
  readings.besideWeights.clear();
  for (const int b : readings.present) {
    const double perOccurrence = kContextTrust / kContextUnits / readings.counts.total[b];
    std::uint16_t done[kCodePageCount];
    std::uint32_t doneAt[kCodePageCount];
    std::size_t doneCount = 0;
    for (std::size_t page = 0; page < kCodePageCount; ++page) {
      const std::uint16_t letter = model.letterOf[page][b];
      if (letter == kNoLetter) continue;
      std::size_t k = 0;
      while (k < doneCount && done[k] != letter) ++k;
      if (k == doneCount) {
        done[k] = letter;
        doneAt[k] = static_cast<std::uint32_t>(readings.besideWeights.size());
        ++doneCount;
        for (const TPageModel::TContextUse& use : model.ContextUses(letter)) {
          std::int64_t sum = 0;
          for (const TBesideCount& beside : readings.present.BesideOf(b)) {
            sum += std::int64_t{beside.count} * use.context->beside[beside.side][beside.letter];
          }
          readings.besideWeights.push_back(static_cast<double>(sum) * perOccurrence);
        }
      }
      readings.besideAt[page][b] = doneAt[k];
    }
  }
}

}  // namespace

bool ReadSample(const std::uint8_t* data, std::size_t size, TSampleReadings& readings) {
  if (!CountSample(data, size, readings.counts)) return false;
  const TPageModel& model = PageModel();
  AsciiPriors(model, readings.counts, readings.asciiPriors);
  readings.present.Take(readings.counts);
  for (const int b : readings.present) readings.costCounts[b] = CostCount(readings.counts.total[b]);
  WeighBeside(model, readings);
  for (std::size_t page = 0; page < kCodePageCount; ++page) {
    TReading& reading = readings.pages[page];
    std::size_t alike = 0;
    while (alike < page && !readings.present.Within(model.readAlike[alike][page])) ++alike;
    if (alike == page) {
      ReadPage(model, readings, page, reading);
      continue;
    }
    const TReading& same = readings.pages[alike];
    reading.open = same.open;
    reading.score = same.score;
    reading.language = same.language;
    reading.asciiPrior = same.asciiPrior;
    reading.familyCost = same.familyCost;
    reading.surprise = same.surprise;
    reading.letterCount = same.letterCount;
    reading.hardTotal = same.hardTotal;
    for (const int b : readings.present) {
      reading.weights[b] = same.weights[b];
      reading.hardCosts[b] = same.hardCosts[b];
      reading.letters[b] = same.letters[b];
    }
  }
  readings.weight = 0.0;
  for (const int b : readings.present) readings.weight += CharCount(readings.counts.total[b]);
  return true;
}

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

// What each byte adds, the ASCII letters' say and the family costs; a byte
// that is a letter in both between pages of two families as
// kSingleByteLead says.
double Lead(const TSampleReadings& readings, std::size_t bestPage, std::size_t rivalPage) {
  const TReading& best = readings.pages[bestPage];
  const TReading& rival = readings.pages[rivalPage];
  const bool sameFamily = FamilyOf(bestPage) == FamilyOf(rivalPage);
  const TPageModel& model = PageModel();
  const bool bothMixed = model.language[best.language].family == TScriptFamily::kLatin &&
                         model.language[rival.language].family == TScriptFamily::kLatin;
  double lead = best.asciiPrior - rival.asciiPrior + rival.familyCost - best.familyCost;
  for (const int b : readings.present) {
    const std::uint32_t n = readings.counts.total[b];
    double weightLead = best.weights[b] - rival.weights[b];
    if (!sameFamily && (n == 1 || bothMixed) && best.letters[b] && rival.letters[b]) {
      weightLead = std::min(weightLead, kSingleByteLead);
    }
    lead += weightLead - best.hardCosts[b] + rival.hardCosts[b];
  }
  return lead;
}

// Its hard costs per byte beyond ASCII stay small, and where it is Cyrillic
// or text of many languages and holds enough letters, they are about as
// likely in its language as that language's letters are on average.
bool Plausible(const TSampleReadings& readings, std::size_t page) {
  const TReading& reading = readings.pages[page];
  double total = 0.0;
  for (const int b : readings.present) total += readings.counts.total[b];
  if (reading.hardTotal > kMostHardPerByte * total) return false;
  const bool mixed = PageModel().language[reading.language].family == TScriptFamily::kLatin;
  return reading.letterCount < kLeastLettersJudged ||
         reading.surprise <= (mixed ? kMostMixedSurprise : kMostSurprise) * reading.letterCount;
}

bool DecodeAlike(const TPresentBytes& present, std::size_t p, std::size_t q) {
  for (const int b : present) {
    if (kCodePageUpperHalves[p][b] != kCodePageUpperHalves[q][b]) return false;
  }
  return true;
}

void TPresentBytes::Take(const TSampleCounts& counts) {
  count_ = 0;
  set_ = TByteSet();
  std::size_t cells = 0, beside = 0;
  for (int half = 0; half < 2; ++half) {
    for (std::uint64_t held = counts.held[half]; held != 0; held &= held - 1) {
      const int b = 64 * half + __builtin_ctzll(held);
      bytes_[count_] = static_cast<std::uint8_t>(b);
      cellsFrom_[count_] = static_cast<std::uint16_t>(cells);
      for (int left = 0; left < kSides; ++left) {
        for (int right = 0; right < kSides; ++right) {
          const std::uint32_t c = counts.around[b][left][right];
          if (c != 0) {
            cells_[cells++] = {static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(right),
                               c};
          }
        }
      }
      besideFrom_[count_] = static_cast<std::uint16_t>(beside);
      for (std::uint64_t near = counts.besideHeld[b]; near != 0; near &= near - 1) {
        const int bit = __builtin_ctzll(near);
        const std::uint8_t side = static_cast<std::uint8_t>(bit >> 5);
        const std::uint8_t letter = static_cast<std::uint8_t>(bit & 31);
        beside_[beside++] = {side, letter,
                             side == 0 ? counts.before[b][letter] : counts.after[b][letter]};
      }
      cellByte_[b] = static_cast<std::uint8_t>(count_++);
      set_.Add(b);
    }
  }
  cellsFrom_[count_] = static_cast<std::uint16_t>(cells);
  besideFrom_[count_] = static_cast<std::uint16_t>(beside);
}
