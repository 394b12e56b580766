#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "detect/code_page.h"
#include "detect/code_page_context.h"
#include "detect/code_page_reading.h"
#include "detect/code_page_sample.h"
#include "detect/code_page_text.h"
#include "test_util.h"

// Code pages print by their name in failure messages.
void PrintTo(TCodePage page, std::ostream* os) {
  const char* name = CodePageName(page);
  *os << (name ? name : "unknown");
}

namespace {

const TCodePage kPages[] = {
    TCodePage::kWindows1252, TCodePage::kIso8859_15,  TCodePage::kIbm850,
    TCodePage::kIbm437,      TCodePage::kMacintosh,   TCodePage::kWindows1250,
    TCodePage::kIso8859_2,   TCodePage::kWindows1251, TCodePage::kKoi8R,
    TCodePage::kIbm866,
};

// The bytes of `text` in `page`, which holds every character of it.
std::string Encode(TCodePage page, std::u32string_view text) {
  std::string bytes;
  for (char32_t c : text) {
    int byte = 0;
    while (byte < 256 && CodePageChar(page, static_cast<std::uint8_t>(byte)) != c) ++byte;
    EXPECT_LT(byte, 256) << "U+" << std::hex << static_cast<std::uint32_t>(c) << " in "
                         << CodePageName(page);
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

TCodePage Guess(const std::string& bytes) {
  return GuessCodePage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

struct CharRow {
  TCodePage page;
  std::uint8_t byte;
  char32_t expected;
};

// Bytes where the pages differ, and where a codec differs from the common
// definition of its page.
const CharRow kCharRows[] = {
    {TCodePage::kWindows1252, 0x41, U'A'},
    {TCodePage::kWindows1252, 0x80, U'€'},
    {TCodePage::kWindows1252, 0x81, kUndefinedChar},
    {TCodePage::kWindows1252, 0x8D, kUndefinedChar},
    {TCodePage::kWindows1252, 0x8F, kUndefinedChar},
    {TCodePage::kWindows1252, 0x90, kUndefinedChar},
    {TCodePage::kWindows1252, 0x9D, kUndefinedChar},
    {TCodePage::kWindows1252, 0xE4, U'ä'},
    {TCodePage::kIso8859_15, 0x85, U'\u0085'},  // a C1 control, as ISO 8859 has it
    {TCodePage::kIso8859_15, 0xA4, U'€'},
    {TCodePage::kIso8859_15, 0xBD, U'œ'},
    {TCodePage::kIbm850, 0x81, U'ü'},
    {TCodePage::kIbm850, 0xB5, U'Á'},
    {TCodePage::kIbm850, 0xCD, U'═'},
    {TCodePage::kIbm437, 0xB5, U'╡'},
    {TCodePage::kIbm437, 0xE1, U'ß'},  // the glyph doubles as beta
    {TCodePage::kMacintosh, 0x8A, U'ä'},
    {TCodePage::kMacintosh, 0xDB, U'€'},  // the currency sign before Mac OS 8.5
    {TCodePage::kWindows1250, 0x98, kUndefinedChar},
    {TCodePage::kWindows1250, 0x9C, U'ś'},
    {TCodePage::kIso8859_2, 0xB1, U'ą'},
    {TCodePage::kWindows1251, 0x98, kUndefinedChar},
    {TCodePage::kWindows1251, 0xE0, U'а'},
    {TCodePage::kKoi8R, 0xC1, U'а'},
    {TCodePage::kIbm866, 0xA0, U'а'},
    {TCodePage::kUnknown, 0x7F, U'\x7F'},
    {TCodePage::kUnknown, 0x80, kUndefinedChar},
};

TEST(CodePageChar, Table) {
  for (const CharRow& row : kCharRows) {
    SCOPED_TRACE(testing::Message() << CodePageName(row.page) << " 0x" << std::hex
                                    << static_cast<int>(row.byte));
    EXPECT_EQ(CodePageChar(row.page, row.byte), row.expected);
  }
}

TEST(CodePageChar, AsciiInEveryPageAndNoCharacterTwice) {
  for (TCodePage page : kPages) {
    SCOPED_TRACE(CodePageName(page));
    for (int byte = 0; byte < 0x80; ++byte) {
      EXPECT_EQ(CodePageChar(page, static_cast<std::uint8_t>(byte)), static_cast<char32_t>(byte));
    }
    // Encode above relies on it, and so does converting text back.
    for (int a = 0x80; a < 0x100; ++a) {
      for (int b = a + 1; b < 0x100; ++b) {
        const char32_t c = CodePageChar(page, static_cast<std::uint8_t>(a));
        if (c != kUndefinedChar) {
          EXPECT_NE(c, CodePageChar(page, static_cast<std::uint8_t>(b)));
        }
      }
    }
  }
}

TEST(CodePageName, RoundTripsAndIgnoresCase) {
  for (TCodePage page : kPages) {
    const std::string name = CodePageName(page);
    EXPECT_EQ(CodePageByName(std::u16string(name.begin(), name.end())), page);
  }
  EXPECT_EQ(CodePageByName(u"Windows-1252"), TCodePage::kWindows1252);
  EXPECT_EQ(CodePageByName(u"KOI8-R"), TCodePage::kKoi8R);
  EXPECT_EQ(CodePageByName(u"iso-8859-1"), TCodePage::kUnknown);
  EXPECT_EQ(CodePageByName(u""), TCodePage::kUnknown);
  EXPECT_EQ(CodePageName(TCodePage::kUnknown), nullptr);
}

struct GuessRow {
  const char* name;
  TCodePage page;  // the page the text is written in
  std::u32string_view text;
  TCodePage expected;
};

const GuessRow kGuessRows[] = {
    // Western European text in each of its pages. German letters lie on
    // other bytes in windows-1252, ibm850 and macintosh.
    {"German, windows-1252", TCodePage::kWindows1252,
     U"Grüße aus Köln! Die Straße ist schön, und für Äpfel zahlt man wenig.",
     TCodePage::kWindows1252},
    {"German, ibm850", TCodePage::kIbm850,
     U"Grüße aus Köln! Die Straße ist schön, und für Äpfel zahlt man wenig.",
     TCodePage::kIbm850},
    {"German, macintosh", TCodePage::kMacintosh,
     U"Grüße aus Köln! Die Straße ist schön, und für Äpfel zahlt man wenig.",
     TCodePage::kMacintosh},
    // ibm437 and ibm850 agree on every German letter: the more common one.
    {"German, ibm437, named ibm850", TCodePage::kIbm437,
     U"Grüße aus Köln! Die Straße ist schön, und für Äpfel zahlt man wenig.",
     TCodePage::kIbm850},
    // ISO 8859-1 text decodes as windows-1252 does, whose 0x80..0x9F it lacks.
    {"German, ISO 8859-1 bytes, named windows-1252", TCodePage::kWindows1252,
     U"Der Bär schläft über dem Fluß, die Vögel singen im Gebüsch.",
     TCodePage::kWindows1252},
    // German text of windows-1252 typed in windows-1250 is the same bytes.
    {"German, windows-1250, named windows-1252", TCodePage::kWindows1250,
     U"Grüße aus Köln! Die Straße ist schön, und für Äpfel zahlt man wenig.",
     TCodePage::kWindows1252},
    {"French, windows-1252", TCodePage::kWindows1252,
     U"L’élève a été très âgé : à côté de la forêt, il crée un cœur de pierre.",
     TCodePage::kWindows1252},
    {"French, ibm850", TCodePage::kIbm850,
     U"L'élève a été très âgé : à côté de la forêt, il crée un chêne de pierre.",
     TCodePage::kIbm850},
    {"French, macintosh", TCodePage::kMacintosh,
     U"L’élève a été très âgé : à côté de la forêt, il crée un cœur de pierre.",
     TCodePage::kMacintosh},
    {"Spanish, windows-1252", TCodePage::kWindows1252,
     U"¿Dónde está el niño? El año pasado comió en la región de Aragón.",
     TCodePage::kWindows1252},
    {"Spanish, ibm850", TCodePage::kIbm850,
     U"¿Dónde está el niño? El año pasado comió en la región de Aragón.",
     TCodePage::kIbm850},
    {"Spanish, macintosh", TCodePage::kMacintosh,
     U"¿Dónde está el niño? El año pasado comió en la región de Aragón.",
     TCodePage::kMacintosh},
    // The euro sign is what tells ISO 8859-15 from windows-1252 (¤ there).
    {"euro signs, iso-8859-15", TCodePage::kIso8859_15,
     U"Der Preis: 10 € pro Stück, für zwei Stück 18 €.", TCodePage::kIso8859_15},
    // Curly quotes are C1 controls in ISO 8859, which text never holds.
    {"quotes rule ISO 8859 out", TCodePage::kWindows1252,
     U"Er sagte: „Schön“ – und ging.", TCodePage::kWindows1252},
    // Central European.
    {"Polish, windows-1250", TCodePage::kWindows1250,
     U"Zażółć gęślą jaźń. Źródło wiedzy jest ważne, a ślęczenie nad książką też.",
     TCodePage::kWindows1250},
    {"Polish, iso-8859-2", TCodePage::kIso8859_2,
     U"Zażółć gęślą jaźń. Źródło wiedzy jest ważne, a ślęczenie nad książką też.",
     TCodePage::kIso8859_2},
    {"Czech, iso-8859-2", TCodePage::kIso8859_2,
     U"Příliš žluťoučký kůň úpěl ďábelské ódy. Šťastný člověk se směje.",
     TCodePage::kIso8859_2},
    // Cyrillic: the same letters, by case and frequency, in three pages.
    {"Russian, windows-1251", TCodePage::kWindows1251,
     U"Съешь же ещё этих мягких французских булок, да выпей чаю. Проверка связи.",
     TCodePage::kWindows1251},
    {"Russian, koi8-r", TCodePage::kKoi8R,
     U"Съешь же ещё этих мягких французских булок, да выпей чаю. Проверка связи.",
     TCodePage::kKoi8R},
    {"Russian, ibm866", TCodePage::kIbm866,
     U"Съешь же ещё этих мягких французских булок, да выпей чаю. Проверка связи.",
     TCodePage::kIbm866},
    {"Russian in capitals, windows-1251", TCodePage::kWindows1251,
     U"ВНИМАНИЕ: ФАЙЛ НЕ НАЙДЕН. ПРОВЕРЬТЕ ИМЯ ФАЙЛА И ПОВТОРИТЕ ПОПЫТКУ.",
     TCodePage::kWindows1251},
    // Box drawing: DOS pages draw frames, text never repeats those letters.
    {"a frame, ibm437, named ibm850", TCodePage::kIbm437,
     U"╔══════════╗\r\n║ Menü     ║\r\n╚══════════╝\r\n", TCodePage::kIbm850},
    {"a frame round Russian text, ibm866", TCodePage::kIbm866,
     U"┌──────────────┐\r\n│ Главное меню │\r\n└──────────────┘\r\n", TCodePage::kIbm866},
    // One letter that another page reads as another language's letter: the
    // ASCII letters beside it and the pairs of letters of the ASCII words
    // tell the language. "zusätzlicher" is "zusõtzlicher" in ibm850,
    // "nebenläufig" "nebenlõufig", "Öffentlich" "Íffentlich"; "contraseña"
    // is "contrase–a" in windows-1252, "máquina" "mçquina" in ibm850;
    // Albanian "një" is "njæ", Danish enough, in ibm850.
    {"one ä, windows-1252", TCodePage::kWindows1252, U"Neue Liste zusätzlicher Gruppen anlegen",
     TCodePage::kWindows1252},
    {"one ä among options, windows-1252", TCodePage::kWindows1252,
     U"Optionen: --concurrently nebenläufig reindizieren", TCodePage::kWindows1252},
    {"one Ö, windows-1252", TCodePage::kWindows1252,
     U"Schreibtisch Dokumente Bilder Öffentlich Vorlagen", TCodePage::kWindows1252},
    {"one ñ, macintosh", TCodePage::kMacintosh, U"Introduzca la contraseña del usuario",
     TCodePage::kMacintosh},
    {"one á, macintosh", TCodePage::kMacintosh, U"nombre de la máquina remota",
     TCodePage::kMacintosh},
    {"Albanian ë, macintosh", TCodePage::kMacintosh, U"Zgjidh një fjalëkalim të ri",
     TCodePage::kMacintosh},
    // Signs where they stand in text: "ƒ" (ü in ibm850 reads "Menƒ") is the
    // florin sign, no letter; "µ" stands before the letter of its unit.
    {"ü at the end of a word, macintosh", TCodePage::kMacintosh, U"Das Menü",
     TCodePage::kMacintosh},
    {"micro signs, windows-1252", TCodePage::kWindows1252,
     U"Zeit pro Aufruf: 12 µs, höchstens 40 µs", TCodePage::kWindows1252},
    // Abstentions: the remaining pages read the bytes otherwise and none is
    // clearly likelier.
    {"one letter: à in windows-1252, Ó in ibm850, р in windows-1251", TCodePage::kWindows1252,
     U"Voir à 5", TCodePage::kUnknown},
    {"æ in ibm850 reads as ë in macintosh", TCodePage::kIbm850, U"Tilgængelig",
     TCodePage::kUnknown},
    // A list of names of many languages, where one byte is ã in
    // windows-1252 and ă in windows-1250: "Apurină" is as good a name.
    {"names with ã or ă", TCodePage::kWindows1252, U"Apurinã\nAikanã\nAbau\nArara",
     TCodePage::kUnknown},
};

// The guess weighs by its own logarithm; a wrong constant or a series cut
// short moves every weight and so the guesses.
TEST(NaturalLog, WithinOneUnitOfTheLibrarysEverywhere) {
  for (double x = 1e-12; x < 1e12; x *= 1.0123) {
    for (double y : {x, std::nextafter(x, 0.0), 1.0 + 1.0 / x}) {
      const double expected = std::log(y);
      const double unit = std::nextafter(std::fabs(expected), 1e300) - std::fabs(expected);
      ASSERT_LE(std::fabs(NaturalLog(y) - expected), unit) << y;
    }
  }
  EXPECT_EQ(NaturalLog(1.0), 0.0);
}

TEST(GuessCodePage, Table) {
  for (const GuessRow& row : kGuessRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Guess(Encode(row.page, row.text)), row.expected);
  }
}

// The letters beside a byte above 0x7F and the pairs of ASCII letters, as
// the guess weighs them: no pair across a byte above 0x7F, none from a
// printf directive, no neighbours for a letter that stands alone.
TEST(CountSample, LettersBesideAndPairs) {
  const std::string bytes = Encode(TCodePage::kWindows1252, U"Datensätze, à %séa");
  const auto counts = std::make_unique<TSampleCounts>();
  ASSERT_TRUE(CountSample(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                          *counts));
  const auto letter = [](char c) { return c - 'a' + 1; };
  const auto beside = [&](char32_t c, bool after, int cls) {
    const int b = static_cast<std::uint8_t>(Encode(TCodePage::kWindows1252, {&c, 1})[0]) - 0x80;
    return after ? counts->after[b][cls] : counts->before[b][cls];
  };
  EXPECT_EQ(beside(U'ä', false, letter('s')), 1u);
  EXPECT_EQ(beside(U'ä', true, letter('t')), 1u);
  for (int cls = 0; cls < kContextClasses; ++cls) {
    EXPECT_EQ(beside(U'à', false, cls) + beside(U'à', true, cls), 0u) << cls;
  }
  EXPECT_EQ(beside(U'é', false, kNoLetterBeside), 1u);  // "%s" is no word
  EXPECT_EQ(beside(U'é', true, letter('a')), 1u);
  const auto pair = [&](int first, int second) {
    return counts->asciiPairs[AsciiPairIndex(first, second)];
  };
  EXPECT_EQ(pair(kNoLetterBeside, letter('d')), 1u);
  EXPECT_EQ(pair(letter('a'), letter('t')), 1u);
  EXPECT_EQ(pair(letter('s'), kNoLetterBeside), 0u);  // "Datens" goes on with ä
  EXPECT_EQ(pair(kNoLetterBeside, letter('t')), 0u);  // and so does "tze"
  EXPECT_EQ(pair(letter('e'), kNoLetterBeside), 1u);
  EXPECT_EQ(pair(letter('a'), kNoLetterBeside), 1u);  // the "a" after é
  EXPECT_EQ(counts->asciiLetters, 10u);               // "%s" left out
}

// The generated tables name their languages as code_page_text.cpp does: a
// language renamed on one side only would lose its figures silently.
TEST(CodePageContext, NamesTheLanguagesOfTheGuess) {
  std::size_t count = 0;
  const TTextLanguage* languages = TextLanguages(&count);
  const auto known = [&](const char* name) {
    for (std::size_t l = 0; l < count; ++l) {
      if (std::strcmp(languages[l].name, name) == 0) return true;
    }
    return false;
  };
  for (const TLetterContext& context : kLetterContexts) {
    EXPECT_TRUE(known(context.language)) << context.language;
  }
  for (std::size_t l = 0; l < count; ++l) {
    if (languages[l].family != TScriptFamily::kWestern &&
        languages[l].family != TScriptFamily::kCentral) {
      continue;
    }
    bool found = false;
    for (const TAsciiPairs& pairs : kAsciiPairTables) {
      found = found || std::strcmp(pairs.language, languages[l].name) == 0;
    }
    EXPECT_TRUE(found) << languages[l].name << " has no pairs";
  }
}

TEST(GuessCodePage, NoNameWithoutTextBeyondAscii) {
  EXPECT_EQ(Guess(""), TCodePage::kUnknown);
  EXPECT_EQ(Guess("plain ASCII text\r\n"), TCodePage::kUnknown);
}

// Bytes that are no text in any of the pages, or text in a page the guess
// does not know, get no name.
TEST(GuessCodePage, NoNameForWhatIsNoTextInTheseCodePages) {
  std::string noise;
  std::uint32_t state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1103515245u + 12345u;
    noise += static_cast<char>(0x80 | (state >> 16 & 0x7F));
  }
  EXPECT_EQ(Guess(noise), TCodePage::kUnknown);
  // Greek in windows-1253 ("Η γρήγορη καφέ αλεπού..."): Greek letters where
  // windows-1251 has Cyrillic ones.
  EXPECT_EQ(Guess(BYTES("\xC7 \xE3\xF1\xDE\xE3\xEF\xF1\xE7 \xEA\xE1\xF6\xDD "
                        "\xE1\xEB\xE5\xF0\xEF\xFD \xF0\xE7\xE4\xDC\xE5\xE9 "
                        "\xF0\xDC\xED\xF9 \xE1\xF0\xFC \xF4\xEF "
                        "\xF4\xE5\xEC\xF0\xDD\xEB\xE9\xEA\xEF \xF3\xEA\xF5\xEB\xDF \xF4\xEF\xF5 "
                        "\xF6\xFD\xEB\xE1\xEA\xE1.")),
            TCodePage::kUnknown);
}

}  // namespace
