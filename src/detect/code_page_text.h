// What text holds, for the guess of its code page (code_page.h): the
// letters beyond ASCII of each language it knows with how often each stands
// in that language's text, its commonest short words, and how common each
// sign other than a letter is in text at all. (Which letters stand beside
// which in each language is in code_page_context.h, from word lists.)
//
// The figures are rough shares from general knowledge of these languages'
// spelling, not measured on any corpus: the guess needs only to tell a
// language's own letters and their rank from letters that a wrong code page
// would put in their place.
#pragma once

#include <cstddef>
#include <cstdint>

// Which code pages a language is written in.
enum class TScriptFamily : std::uint8_t {
  kWestern,   // windows-1252, iso-8859-15, ibm850, ibm437, macintosh
  kCentral,   // windows-1250, iso-8859-2
  kCyrillic,  // windows-1251, koi8-r, ibm866
  kLatin,     // any page of the first two families
};

struct TLetterShare {
  char32_t letter;  // lower case
  double percent;   // of the language's letters beyond ASCII
};

struct TTextLanguage {
  const char* name;
  TScriptFamily family;
  const TLetterShare* letters;
  std::size_t count;
  // Short words its text uses all the time, in ASCII letters, separated by
  // spaces; none that English text also uses often ("in", "is", "at"), as
  // technical text holds English words.
  const char* words;
  // Its letters beyond ASCII that stand as words of one letter (French "à"),
  // and those that stand only at the end of a word (Italian "città").
  const char32_t* wordLetters;
  const char32_t* finalLetters;
  // Whether its words hold apostrophes (French "l’homme").
  bool apostrophes;
};

// Every language the guess knows. The last is no language but text of many
// in Latin script, such as a list of place names: it holds every letter of
// the others, each with the sum of their shares.
const TTextLanguage* TextLanguages(std::size_t* count);
// At most this many, so that they can be judged side by side in arrays.
constexpr std::size_t kMostTextLanguages = 64;

// How a sign other than a letter behaves in text.
enum class TSignUse : std::uint8_t {
  kPunctuation,  // typographic quotes, the no-break space, the bullet: by words
  kOpening,      // as kPunctuation, but only before a word: „ ‚ ¿ ¡
  kDash,         // as kPunctuation, but between words or inside one, not at its side: – —
  kTrailing,     // as kPunctuation, but after a word or alone, not before one: …
  kCommon,       // €, °, §, ©, №: common, but by digits and spaces rather than letters
  kUnit,         // as kCommon, but right before a letter: µ (µs, µm)
  kUsual,        // signs of units, money and maths that ordinary text holds now and then
  kNumeric,      // as kUsual, but common right after a digit: ordinals, powers, fractions
  kJoiner,       // may stand inside a word: apostrophes, the soft hyphen
  kRare,         // accents on their own, the currency sign, dingbats: text almost never holds them
};

// The use of `sign`, a character that is neither a letter nor box drawing;
// kRare for any sign not listed.
TSignUse SignUse(char32_t sign);
