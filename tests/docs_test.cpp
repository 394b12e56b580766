// The README and the manual page name every added switch and every letter
// or name its value may hold, as the table of the switches has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/switches.h"
#include "platform/lossless_utf8.h"
#include "platform/text.h"

namespace {

std::vector<std::string> LinesOf(const std::string& relative) {
  std::ifstream in(std::string(ZSCHECK_SOURCE_DIR) + "/" + relative);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The words of a text: runs of letters and digits.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words(1);
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      words.back() += c;
    } else if (!words.back().empty()) {
      words.emplace_back();
    }
  }
  return words;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool HasWord(const std::vector<std::string>& words, const std::string& wanted) {
  for (const std::string& word : words) {
    if (Lower(word) == wanted) return true;
  }
  return false;
}

// The words in `code` spans of a README line.
std::vector<std::string> CodeWords(const std::string& line) {
  std::vector<std::string> words;
  for (std::size_t open = line.find('`'); open != std::string::npos;) {
    const std::size_t close = line.find('`', open + 1);
    if (close == std::string::npos) break;
    for (std::string& word : Words(line.substr(open + 1, close - open - 1))) {
      words.push_back(std::move(word));
    }
    open = line.find('`', close + 1);
  }
  return words;
}

// The words set in bold in a block of the manual page: ".B" lines and
// \fB...\fP spans.
std::vector<std::string> BoldWords(const std::vector<std::string>& block) {
  std::vector<std::string> words;
  for (const std::string& line : block) {
    std::string bold;
    if (line.rfind(".B ", 0) == 0) bold = line.substr(3);
    for (std::size_t at = line.find("\\fB"); at != std::string::npos; at = line.find("\\fB", at + 3)) {
      bold += " " + line.substr(at + 3, line.find("\\f", at + 3) - at - 3);
    }
    for (std::string& word : Words(bold)) words.push_back(std::move(word));
  }
  return words;
}

// What a value of the switch may name: each letter of a set, each name of a
// list.
std::vector<std::string> Values(const TAddedSwitch& row) {
  const std::string letters(row.letters.begin(), row.letters.end());
  if (row.form == TValueForm::kLetters) {
    std::vector<std::string> each;
    for (const char c : letters) each.emplace_back(1, c);
    return each;
  }
  if (row.form == TValueForm::kFormatAndPath || row.form == TValueForm::kChoice) {
    return Words(letters);
  }
  return {};
}

}  // namespace

TEST(Documentation, ReadmeNamesEverySwitchAndLetter) {
  const std::vector<std::string> readme = LinesOf("README.md");
  ASSERT_FALSE(readme.empty());
  for (const TAddedSwitch* row = AddedSwitchesBegin(); row != AddedSwitchesEnd(); ++row) {
    const std::string name = std::string("/") + static_cast<char>(row->letter);
    SCOPED_TRACE(name);
    // Its row in the table of the arguments.
    const std::string start = "| `" + name;
    const std::string* found = nullptr;
    for (const std::string& line : readme) {
      if (line.rfind(start, 0) == 0) found = &line;
    }
    ASSERT_NE(found, nullptr) << "no row of the usage table";
    const std::vector<std::string> words = CodeWords(*found);
    for (const std::string& value : Values(*row)) {
      EXPECT_TRUE(HasWord(words, value)) << "the value " << value;
    }
  }
}

TEST(Documentation, ManualPageNamesEverySwitchAndLetter) {
  const std::vector<std::string> page = LinesOf("doc/zscheck.1.in");
  ASSERT_FALSE(page.empty());
  for (const TAddedSwitch* row = AddedSwitchesBegin(); row != AddedSwitchesEnd(); ++row) {
    const std::string name = std::string("/") + static_cast<char>(row->letter);
    SCOPED_TRACE(name);
    // Its entry under OPTIONS: a ".TP" whose tag begins with the switch,
    // up to the next entry or section.
    std::vector<std::string> block;
    for (std::size_t i = 0; i + 1 < page.size() && block.empty(); ++i) {
      if (page[i] != ".TP") continue;
      const std::string& tag = page[i + 1];
      const std::size_t space = tag.find(' ');
      if (space == std::string::npos || tag[0] != '.' || tag.compare(space + 1, name.size(), name) != 0) {
        continue;
      }
      for (std::size_t j = i + 1; j < page.size() && page[j] != ".TP" && page[j].rfind(".SH", 0) != 0;
           ++j) {
        block.push_back(page[j]);
      }
    }
    ASSERT_FALSE(block.empty()) << "no entry";
    const std::vector<std::string> words = BoldWords(block);
    for (const std::string& value : Values(*row)) {
      EXPECT_TRUE(HasWord(words, value)) << "the value " << value;
    }
  }
}

namespace {

// The texts of a source file: the contents of its u"..." literals, escapes
// left as they are (none of them stands for a letter).
std::vector<std::string> TextLiterals(const std::string& relative) {
  std::vector<std::string> texts;
  for (const std::string& line : LinesOf(relative)) {
    for (std::size_t open = line.find("u\""); open != std::string::npos;
         open = line.find("u\"", open)) {
      std::size_t close = open + 2;
      while (close < line.size() && line[close] != '"') close += line[close] == '\\' ? 2 : 1;
      texts.push_back(line.substr(open + 2, close - open - 2));
      open = close + 1;
    }
  }
  return texts;
}

}  // namespace

// Every character the conversion writes to the console, names aside, is one
// that the Windows console code pages hold: a line of what was converted or
// refused must not turn into question marks there.
TEST(Documentation, ConversionTextsFitTheConsoleCodePages) {
  std::vector<std::string> texts = TextLiterals("src/app/conversion.cpp");
  for (std::string& text : TextLiterals("src/app/conversion_report.cpp")) {
    texts.push_back(std::move(text));
  }
  ASSERT_GT(texts.size(), 30u);
  for (const std::string& text : texts) {
    const std::u16string wide = DecodeLosslessUtf8(text);
    for (const std::uint32_t codePage : {1252u, 850u}) {
      const std::string bytes = platform::EncodeText(wide, codePage);
      // A single-byte code page gives one byte per character, and "?" only
      // where the text has one.
      EXPECT_EQ(bytes.size(), wide.size()) << text << " in " << codePage;
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '?'),
                std::count(text.begin(), text.end(), '?'))
          << text << " in " << codePage;
    }
  }
}
