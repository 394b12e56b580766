/*
 * Supplies the language data that the guess of a code page rests on, through two lookups.
 * TextLanguages hands out one array, built on its first call from the constant letter tables and
 * kLanguages, with a mixed Latin row added at the end. Code elsewhere names a language by its
 * index in that array: the word table in code_page_sample.cpp makes the index a bit number, and
 * wordHits is counted by it. SignUse is separate and keeps no state: it searches kSigns by halves,
 * which is why the order of that table is checked while compiling.
 */
#include "detect/code_page_text.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// The letters beyond ASCII of each language, in lower case, with a rough
// share of how many of its letters beyond ASCII are that one. A letter a
// language holds only in loanwords gets a small share, so that a text with
// one such word still reads as that language.

const TLetterShare kGerman[] = {
    {U'ü', 33}, {U'ä', 30}, {U'ö', 18}, {U'ß', 17}, {U'é', 1},
};
// The shares are rough and do not add up to 100: these come to 94.7, Estonian's to 101. Letters as
// rare as ÿ and æ still get 0.05, so that they count as French at all.
const TLetterShare kFrench[] = {
    {U'é', 55}, {U'à', 12}, {U'è', 9}, {U'ê', 6}, {U'ç', 3},  {U'ô', 2},  {U'ù', 1.5},
    {U'î', 1.5}, {U'â', 1.5}, {U'û', 1}, {U'œ', 1}, {U'ë', 0.5}, {U'ï', 0.5}, {U'ü', 0.1},
    {U'ÿ', 0.05}, {U'æ', 0.05},
};
// The same seven letters as kGalician, with close shares, so letters beyond ASCII hardly tell the
// two apart. Their word lists differ more: "archivo" here, "ficheiro" there.
const TLetterShare kSpanish[] = {
    {U'ó', 25}, {U'í', 22}, {U'á', 17}, {U'é', 16}, {U'ñ', 12}, {U'ú', 6}, {U'ü', 0.5},
};
// The grave accents carry nearly all the weight. The acute í, ó and ú come to 1.3 together,
// against 43 for ì, ò and ù.
const TLetterShare kItalian[] = {
    {U'è', 35}, {U'à', 20}, {U'ò', 15}, {U'ù', 12}, {U'ì', 8}, {U'é', 7},
    {U'í', 0.5}, {U'ó', 0.5}, {U'ú', 0.3},
};
// The one table with ã, which is also its most frequent letter; õ is shared with Estonian.
const TLetterShare kPortuguese[] = {
    {U'ã', 18}, {U'ç', 14}, {U'é', 14}, {U'á', 13}, {U'ê', 8}, {U'ó', 8}, {U'í', 7},
    {U'õ', 5},  {U'â', 4},  {U'à', 3},  {U'ú', 3},  {U'ô', 2}, {U'ü', 0.1},
};
const TLetterShare kCatalan[] = {
    {U'à', 20}, {U'é', 18}, {U'è', 15}, {U'í', 10}, {U'ò', 10}, {U'ó', 10}, {U'ç', 9},
    {U'ú', 3},  {U'ï', 3},  {U'ü', 2},
};
const TLetterShare kGalician[] = {
    {U'ó', 22}, {U'á', 20}, {U'í', 17}, {U'é', 15}, {U'ñ', 10}, {U'ú', 5}, {U'ü', 0.5},
};
const TLetterShare kDutch[] = {
    {U'é', 35}, {U'ë', 30}, {U'ï', 10}, {U'è', 8}, {U'ö', 5}, {U'ü', 5}, {U'á', 2}, {U'ó', 2},
    {U'ê', 1},  {U'ç', 0.5},
};
const TLetterShare kSwedish[] = {
    {U'ä', 38}, {U'ö', 30}, {U'å', 30}, {U'é', 2},
};
const TLetterShare kDanish[] = {  // and Norwegian
    {U'ø', 35}, {U'å', 33}, {U'æ', 30}, {U'é', 2},
};
// Shares ä, ö and å with Swedish, so the figures must tell them apart: å is 1 here and 30 there, ä
// is 75 here and 38 there.
const TLetterShare kFinnish[] = {
    {U'ä', 75}, {U'ö', 22}, {U'å', 1}, {U'š', 1}, {U'ž', 0.5},
};
const TLetterShare kEstonian[] = {
    {U'ä', 35}, {U'õ', 30}, {U'ü', 25}, {U'ö', 10}, {U'š', 0.5}, {U'ž', 0.5},
};
const TLetterShare kIcelandic[] = {
    {U'ð', 20}, {U'á', 15}, {U'í', 10}, {U'þ', 10}, {U'æ', 10}, {U'ó', 8}, {U'ö', 8},
    {U'ú', 7},  {U'é', 5},  {U'ý', 5},
};
const TLetterShare kAlbanian[] = {
    {U'ë', 80}, {U'ç', 20},
};
const TLetterShare kPolish[] = {
    {U'ł', 20}, {U'ę', 15}, {U'ą', 14}, {U'ó', 13}, {U'ż', 11}, {U'ś', 10}, {U'ć', 7},
    {U'ń', 5},  {U'ź', 1},
};
// ě, ř and ů stand in no other table, which is what parts Czech from Slovak; most of the other
// letters are common to both.
const TLetterShare kCzech[] = {
    {U'í', 18}, {U'á', 13}, {U'ý', 11}, {U'ě', 10}, {U'é', 10}, {U'ž', 9}, {U'š', 9},
    {U'č', 8},  {U'ř', 7},  {U'ů', 3},  {U'ú', 1},  {U'ť', 0.5}, {U'ď', 0.5}, {U'ň', 0.5},
    {U'ó', 0.3},
};
// ľ, ĺ and ŕ stand in no other table, and ô and ä are missing from kCzech.
const TLetterShare kSlovak[] = {
    {U'á', 20}, {U'í', 15}, {U'é', 10}, {U'ý', 9}, {U'č', 8}, {U'š', 7}, {U'ž', 7},
    {U'ú', 6},  {U'ľ', 5},  {U'ť', 4},  {U'ô', 3}, {U'ň', 2}, {U'ď', 2}, {U'ó', 1},
    {U'ä', 1},  {U'ĺ', 0.5}, {U'ŕ', 0.2},
};
// ő and ű stand in no other table. In the Central European pages they have the bytes that the
// Western ones give to õ and û, so their shares help to choose between the pages.
const TLetterShare kHungarian[] = {
    {U'é', 28}, {U'á', 28}, {U'ö', 8}, {U'ő', 8}, {U'ó', 8}, {U'í', 5}, {U'ü', 5},
    {U'ú', 4},  {U'ű', 3},
};
// Differs from kCroatian mainly in ć, 0.5 here against 15 there, and in having no đ. The word
// lists of the two overlap widely as well, so raising ć here would blur them.
const TLetterShare kSlovene[] = {
    {U'č', 40}, {U'š', 32}, {U'ž', 28}, {U'ć', 0.5},
};
const TLetterShare kCroatian[] = {  // and Bosnian, Serbian in Latin letters
    {U'š', 30}, {U'ž', 27}, {U'č', 22}, {U'ć', 15}, {U'đ', 6},
};
const TLetterShare kRomanian[] = {
    // The 8-bit pages hold s and t with cedilla, which Romanian text in them
    // uses for s and t with comma below.
    {U'ă', 35}, {U'ş', 20}, {U'ţ', 20}, {U'î', 15}, {U'â', 10},
};

// Cyrillic languages: every letter, as their text holds few ASCII letters.
const TLetterShare kRussian[] = {
    {U'о', 10.97}, {U'е', 8.45}, {U'а', 8.01}, {U'и', 7.35}, {U'н', 6.70}, {U'т', 6.26},
    {U'с', 5.47},  {U'р', 4.73}, {U'в', 4.54}, {U'л', 4.40}, {U'к', 3.49}, {U'м', 3.21},
    {U'д', 2.98},  {U'п', 2.81}, {U'у', 2.62}, {U'я', 2.01}, {U'ы', 1.90}, {U'ь', 1.74},
    {U'г', 1.70},  {U'з', 1.65}, {U'б', 1.59}, {U'ч', 1.44}, {U'й', 1.21}, {U'х', 0.97},
    {U'ж', 0.94},  {U'ш', 0.73}, {U'ю', 0.64}, {U'ц', 0.48}, {U'щ', 0.36}, {U'э', 0.32},
    {U'ф', 0.26},  {U'ъ', 0.04}, {U'ё', 0.04},
};
// і, ї, є and ґ are absent from kRussian, while ы, э, ё and ъ are absent here. Even a letter as
// rare as ґ keeps a small share.
const TLetterShare kUkrainian[] = {
    {U'о', 9.4}, {U'а', 8.4}, {U'н', 6.6}, {U'и', 6.1}, {U'і', 5.6}, {U'т', 5.6}, {U'в', 5.4},
    {U'е', 5.0}, {U'р', 4.6}, {U'с', 4.1}, {U'к', 3.8}, {U'л', 3.6}, {U'у', 3.4}, {U'д', 3.3},
    {U'м', 3.1}, {U'п', 2.9}, {U'я', 2.3}, {U'з', 2.1}, {U'ь', 1.6}, {U'б', 1.6}, {U'г', 1.4},
    {U'ч', 1.2}, {U'х', 1.2}, {U'й', 1.1}, {U'ц', 0.9}, {U'ю', 0.9}, {U'ї', 0.9}, {U'ж', 0.8},
    {U'ш', 0.8}, {U'є', 0.7}, {U'щ', 0.6}, {U'ф', 0.3}, {U'ґ', 0.05},
};
// ў is found in this table alone; и, щ and ъ are left out, as Belarusian does not write them. The
// rows follow their shares only loosely (о at 6.5 stands before н at 7.0), and nothing in this
// file relies on their order.
const TLetterShare kBelarusian[] = {
    {U'а', 8.5}, {U'о', 6.5}, {U'н', 7.0}, {U'і', 6.0}, {U'е', 6.0}, {U'р', 5.0}, {U'с', 5.0},
    {U'т', 5.0}, {U'ы', 5.0}, {U'к', 4.0}, {U'л', 4.0}, {U'в', 4.0}, {U'я', 4.0}, {U'у', 3.0},
    {U'м', 3.0}, {U'д', 3.0}, {U'п', 3.0}, {U'ў', 2.5}, {U'з', 2.0}, {U'ь', 2.0}, {U'ч', 2.0},
    {U'б', 1.5}, {U'г', 1.5}, {U'ц', 1.5}, {U'й', 1.0}, {U'х', 1.0}, {U'ж', 1.0}, {U'ш', 1.0},
    {U'э', 0.8}, {U'ё', 0.8}, {U'ю', 0.5}, {U'ф', 0.2},
};
// Nearly the Russian alphabet, without ы, э and ё. The weights part the two: ъ is 2.2 here and
// 0.04 in Russian, ь is 0.05 here and 1.74 there.
const TLetterShare kBulgarian[] = {
    {U'а', 9.5}, {U'о', 9.0}, {U'и', 9.0}, {U'е', 8.0}, {U'т', 7.5}, {U'н', 7.0}, {U'р', 5.0},
    {U'с', 4.5}, {U'в', 4.5}, {U'л', 3.5}, {U'к', 3.5}, {U'д', 3.5}, {U'п', 3.0}, {U'м', 2.8},
    {U'ъ', 2.2}, {U'з', 2.0}, {U'я', 2.0}, {U'г', 1.7}, {U'у', 1.4}, {U'б', 1.4}, {U'ч', 1.2},
    {U'х', 0.9}, {U'ц', 0.9}, {U'ж', 0.7}, {U'й', 0.6}, {U'ш', 0.5}, {U'щ', 0.5}, {U'ф', 0.4},
    {U'ю', 0.2}, {U'ь', 0.05},
};
// ћ and ђ are in no other table; ј, љ, њ and џ are shared with Macedonian.
const TLetterShare kSerbian[] = {
    {U'а', 11}, {U'и', 9.0}, {U'о', 9.0}, {U'е', 8.0}, {U'н', 6.0}, {U'с', 4.5}, {U'т', 4.5},
    {U'р', 4.5}, {U'ј', 4.5}, {U'у', 4.5}, {U'к', 3.5}, {U'д', 3.5}, {U'в', 3.5}, {U'л', 3.0},
    {U'п', 3.0}, {U'м', 3.0}, {U'з', 2.0}, {U'г', 1.5}, {U'б', 1.5}, {U'ч', 1.0}, {U'ћ', 1.0},
    {U'њ', 0.8}, {U'ш', 0.8}, {U'ц', 0.8}, {U'ж', 0.7}, {U'љ', 0.5}, {U'х', 0.3}, {U'ђ', 0.3},
    {U'ф', 0.2}, {U'џ', 0.1},
};
// ќ, ѓ and ѕ take the place of the Serbian ћ and ђ; the other letters are the same in both tables.
const TLetterShare kMacedonian[] = {
    {U'а', 11}, {U'о', 9.0}, {U'е', 8.5}, {U'и', 8.0}, {U'н', 6.0}, {U'т', 5.5}, {U'с', 4.5},
    {U'р', 4.5}, {U'в', 4.0}, {U'д', 3.5}, {U'к', 3.5}, {U'л', 3.0}, {U'п', 3.0}, {U'ј', 3.0},
    {U'у', 3.0}, {U'м', 3.0}, {U'з', 1.7}, {U'г', 1.5}, {U'б', 1.5}, {U'ч', 1.0}, {U'ш', 0.8},
    {U'ц', 0.8}, {U'ж', 0.6}, {U'њ', 0.6}, {U'ќ', 0.5}, {U'ѓ', 0.4}, {U'љ', 0.4}, {U'х', 0.3},
    {U'ф', 0.2}, {U'ѕ', 0.1}, {U'џ', 0.1},
};

// Fills a TTextLanguage by position, so the arguments must keep the order of its fields. `letters`
// has to be the name of an array, not a pointer: std::size takes the count from it, which keeps
// the count in step with the table.
#define LANGUAGE(name, family, letters, words, wordLetters, finalLetters, apostrophes) \
  { name, TScriptFamily::family, letters, std::size(letters), words, wordLetters, finalLetters, \
    apostrophes }

// A row's place is its language's index, and the word table gives common words to the first 32
// indexes only; these 27 rows and the mixed one fit. Words must be in a to z, since any other
// character ends a word there, and have at most twelve letters, as longer ones are never looked
// up. A word may stand in several rows: "de" is in seven, and one occurrence counts as a hit for
// each of them.
const TTextLanguage kLanguages[] = {
    LANGUAGE("German", kWestern, kGerman,
             "der die das und ist nicht ein eine einen einer eines den dem des mit von auf "
             "sich im wird werden wurde kann oder wenn bei als auch aus nach sind noch nur "
             "diese dieser keine kein wie zum zur es sie er wir ich zu um aber dass sein hat "
             "haben alle beim vom ohne unter mehr datei dateien fehler ordner eintrag befehl "
             "benutzer",
             U"", U"", false),
    LANGUAGE("French", kWestern, kFrench,
             "de le la les des du et un est une pour que qui dans pas ne sur par au aux avec "
             "ce cette sont il elle ils ou mais vous nous leur sans peut tout fichier erreur "
             "impossible nom valeur",
             U"à", U"ù", true),
    LANGUAGE("Spanish", kWestern, kSpanish,
             "de el la los las del en un una por para con que es son se al lo su sus como "
             "puede archivo error nombre valor usar",
             U"", U"", false),
    LANGUAGE("Italian", kWestern, kItalian,
             "il lo la gli le di da del della dei delle che non un una per con si sono nel "
             "nella al alla essere errore nome valore impossibile",
             U"è", U"àèéìòù", true),
    LANGUAGE("Portuguese", kWestern, kPortuguese,
             "de os as do da dos das em um uma para com que na nao por se ao arquivo erro nome "
             "valor",
             U"éà", U"à", false),
    LANGUAGE("Catalan", kWestern, kCatalan,
             "de el la els les del en un una per amb que es al fitxer error nom",
             U"", U"", true),
    LANGUAGE("Galician", kWestern, kGalician,
             "de os as do da en un unha para con que non por se ao ficheiro erro nome",
             U"é", U"", false),
    LANGUAGE("Dutch", kWestern, kDutch,
             "de het een van en niet te op met voor zijn dat die er kan wordt naar ook bestand "
             "fout",
             U"", U"", true),
    LANGUAGE("Swedish", kWestern, kSwedish,
             "och att det som en ett av inte med till den kan har finns filen fel",
             U"åö", U"", false),
    LANGUAGE("Danish", kWestern, kDanish,
             "og det som en et af av ikke med til den er kan har filen fejl feil",
             U"å", U"", false),
    LANGUAGE("Finnish", kWestern, kFinnish,
             "ja ei se tai kun ole jos voi tiedosto virhe",
             U"", U"", false),
    LANGUAGE("Estonian", kWestern, kEstonian,
             "ja ei see et kui ning fail viga",
             U"", U"", false),
    LANGUAGE("Icelandic", kWestern, kIcelandic,
             "og er ekki sem til um vid skra villa",
             U"á", U"", false),
    LANGUAGE("Albanian", kWestern, kAlbanian,
             "dhe te ne nje per nuk se skedari",
             U"", U"", true),
    LANGUAGE("Polish", kCentral, kPolish,
             "nie na jest sie lub przez dla od ze jak plik pliku nazwa",
             U"", U"", false),
    LANGUAGE("Czech", kCentral, kCzech,
             "se na je pro nebo jako ze soubor nelze byl bylo",
             U"", U"", false),
    LANGUAGE("Slovak", kCentral, kSlovak,
             "sa na je pre alebo ako ze subor nie bol",
             U"", U"", false),
    LANGUAGE("Hungarian", kCentral, kHungarian,
             "az es nem egy meg hogy van ki fajl nincs",
             U"ő", U"", false),
    LANGUAGE("Slovene", kCentral, kSlovene,
             "je na se za da ne ali ni datoteka",
             U"", U"", false),
    LANGUAGE("Croatian", kCentral, kCroatian,
             "je na se za da ne ili nije datoteka",
             U"", U"", false),
    LANGUAGE("Romanian", kCentral, kRomanian,
             "si de la nu un cu pe sa este pentru fisier eroare",
             U"", U"", false),
    LANGUAGE("Russian", kCyrillic, kRussian,
             "",
             U"вискуояа", U"", false),
    LANGUAGE("Ukrainian", kCyrillic, kUkrainian,
             "",
             U"візуйао", U"", true),
    LANGUAGE("Belarusian", kCyrillic, kBelarusian,
             "",
             U"ізўуа", U"", true),
    LANGUAGE("Bulgarian", kCyrillic, kBulgarian,
             "",
             U"висаея", U"", false),
    LANGUAGE("Serbian", kCyrillic, kSerbian,
             "",
             U"иусао", U"", false),
    LANGUAGE("Macedonian", kCyrillic, kMacedonian,
             "",
             U"иусао", U"", false),
};

#undef LANGUAGE

// One row of kSigns. A new sign needs a row only if its use is not kRare, which SignUse returns
// for whatever it does not find.
struct TSign {
  char32_t sign;
  TSignUse use;
};

// Signs other than kRare, sorted by code point.
constexpr TSign kSigns[] = {
    {0x00A0, TSignUse::kPunctuation},   // no-break space: French puts it before : ; ! ?
    {0x00A1, TSignUse::kOpening},       // ¡
    {0x00A2, TSignUse::kUsual},         // ¢
    {0x00A3, TSignUse::kUsual},         // £
    {0x00A5, TSignUse::kUsual},         // ¥
    {0x00A7, TSignUse::kCommon},        // §
    {0x00A9, TSignUse::kCommon},        // ©
    {0x00AA, TSignUse::kNumeric},       // ª, Spanish ordinals
    {0x00AB, TSignUse::kPunctuation},   // «
    {0x00AC, TSignUse::kUsual},         // ¬
    {0x00AD, TSignUse::kJoiner},        // soft hyphen
    {0x00AE, TSignUse::kUsual},         // ®
    {0x00B0, TSignUse::kCommon},        // °
    {0x00B1, TSignUse::kUsual},         // ±
    {0x00B2, TSignUse::kNumeric},       // ²
    {0x00B3, TSignUse::kNumeric},       // ³
    {0x00B4, TSignUse::kJoiner},        // ´, typed for an apostrophe
    {0x00B5, TSignUse::kUnit},          // µ, before the letter of a unit: µs, µm
    {0x00B6, TSignUse::kUsual},         // ¶
    {0x00B7, TSignUse::kUsual},         // ·, also in Catalan l·l
    {0x00B9, TSignUse::kNumeric},       // ¹
    {0x00BA, TSignUse::kNumeric},       // º, Spanish ordinals
    {0x00BB, TSignUse::kPunctuation},   // »
    {0x00BC, TSignUse::kNumeric},       // ¼
    {0x00BD, TSignUse::kNumeric},       // ½
    {0x00BE, TSignUse::kNumeric},       // ¾
    {0x00BF, TSignUse::kOpening},       // ¿
    {0x00D7, TSignUse::kUsual},         // ×
    {0x00F7, TSignUse::kUsual},         // ÷
    {0x2013, TSignUse::kDash},          // –
    {0x2014, TSignUse::kDash},          // —
    {0x2018, TSignUse::kPunctuation},   // ‘
    {0x2019, TSignUse::kJoiner},        // ’, also the apostrophe
    {0x201A, TSignUse::kOpening},       // ‚
    {0x201C, TSignUse::kPunctuation},   // “
    {0x201D, TSignUse::kPunctuation},   // ”
    {0x201E, TSignUse::kOpening},       // „
    {0x2020, TSignUse::kUsual},         // †
    {0x2022, TSignUse::kPunctuation},   // •
    {0x2026, TSignUse::kTrailing},      // …
    {0x2030, TSignUse::kNumeric},       // ‰
    {0x2039, TSignUse::kUsual},         // ‹
    {0x203A, TSignUse::kUsual},         // ›
    {0x20AC, TSignUse::kCommon},        // €
    {0x2116, TSignUse::kCommon},        // №, before a number in Russian text
    {0x2122, TSignUse::kUsual},         // ™
    {0x2219, TSignUse::kUsual},         // ∙
    {0x221A, TSignUse::kUsual},         // √
    {0x221E, TSignUse::kUsual},         // ∞
    {0x2248, TSignUse::kUsual},         // ≈
    {0x2260, TSignUse::kUsual},         // ≠
    {0x2264, TSignUse::kUsual},         // ≤
    {0x2265, TSignUse::kUsual},         // ≥
};

// Whether the signs strictly ascend. Being constexpr, it runs in the static_assert below and costs
// nothing at run time. Starting at 1 keeps signs[i - 1] in range, and a table of no or one entry
// counts as sorted.
constexpr bool Sorted(const TSign* signs, std::size_t count) {
  for (std::size_t i = 1; i < count; ++i) {
    // Equal neighbours fail too: of two rows for one sign, the search would find the first and
    // never the second.
    if (!(signs[i - 1].sign < signs[i].sign)) return false;
  }
  return true;
}
// A row out of place stops the build here; otherwise the search could step past signs that are in
// the table, and they would quietly read as kRare.
static_assert(Sorted(kSigns, std::size(kSigns)), "SignUse looks signs up by halves");


// The languages and the mixed text.
static_assert(std::size(kLanguages) + 1 <= kMostTextLanguages);

// Copies the rows of kLanguages and adds the mixed one. It must run once: `mixed` is static, so a
// second run would add all the shares to it again. It is static because the mixed row points into
// its storage, which has to outlive this call.
std::vector<TTextLanguage> MakeLanguages() {
  std::vector<TTextLanguage> languages(std::begin(kLanguages), std::end(kLanguages));
  // Each letter as common as in the languages together: a list of names
  // holds "å" of Swedish, Danish and Norwegian names far more often than
  // the "ĺ" of a few Slovak ones.
  static std::vector<TLetterShare> mixed;
  for (const TTextLanguage& language : kLanguages) {
    // The mixed row stands for text in Latin script, so Cyrillic letters stay out of it.
    if (language.family == TScriptFamily::kCyrillic) continue;
    for (std::size_t k = 0; k < language.count; ++k) {
      const TLetterShare& share = language.letters[k];
      // A plain search through what has been gathered so far is enough, as the letters are few and
      // this runs once.
      const auto found =
          std::find_if(mixed.begin(), mixed.end(),
                       [&share](const TLetterShare& s) { return s.letter == share.letter; });
      if (found == mixed.end()) {
        // Puts in a copy, so that later additions change the sum and not the language's own table.
        mixed.push_back(share);
      } else {
        // Sums, no longer parts of 100, with each language weighing the same. For example, å gets
        // 30 from Swedish, 33 from Danish and 1 from Finnish, 64 in all, while ĺ keeps the 0.5 of
        // Slovak.
        found->percent += share.percent;
      }
    }
  }
  // Added after the loop, since push_back may move the letters and leave an earlier mixed.data()
  // dangling. Being last, it leaves the indexes of the rows above as they are in kLanguages.
  languages.push_back({"Mixed", TScriptFamily::kLatin, mixed.data(), mixed.size(),
                       "", U"", U"", true});
  return languages;
}

}  // namespace

// Writes the number of languages through `count`, which must not be null, and returns the first of
// them. The array belongs to this function; callers do not free it.
const TTextLanguage* TextLanguages(std::size_t* count) {
  // Built on the first call, and by one thread even if several arrive together. It is const and
  // never grows, so the pointer returned stays good and is the same at each call.
  static const std::vector<TTextLanguage> languages = MakeLanguages();
  *count = languages.size();
  return languages.data();
}

// How text uses `sign`. Whatever has no row in kSigns, a letter included, comes back as kRare.
TSignUse SignUse(char32_t sign) {
  const auto* end = std::end(kSigns);
  // Finds the first row whose sign is not below `sign`, which need not be a match: for 0x00A4 it
  // stops at the row of 0x00A5.
  const auto* found = std::lower_bound(std::begin(kSigns), end, sign,
                                       [](const TSign& s, char32_t c) { return s.sign < c; });
  // The end is tested first, because a sign above the last row, 0x2265, leaves `found` past the
  // table, where it must not be read. The comparison then turns near misses such as 0x00A4 into
  // kRare.
  return found != end && found->sign == sign ? found->use : TSignUse::kRare;
}
