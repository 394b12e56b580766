// The POSIX editor services undo the Windows quoting that the launcher puts
// around its operands (QuoteIfSpaced). Whatever the launcher quotes must come
// back unchanged, or a program gets a file name that is not the log's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ustring.h"
#include "platform/posix/windows_quoting.h"
#include "test_util.h"
#include "winutil/editor_internal.h"

namespace {

using platform::posix::SplitCommandLine;
using platform::posix::Unquote;

struct Operand {
  const char* name;
  std::u16string text;
};

// What a program path or a file name may hold, around the rules of the
// quoting: only U+0020 makes it quote, inner quotes are doubled, and a
// backslash is an ordinary character (no escape as in the C runtime's
// reading, so a trailing backslash cannot swallow the closing quote).
const Operand kOperands[] = {
    {"empty", u""},
    {"plain", u"notepad.exe"},
    {"blank inside", u"C:\\Program Files\\wordpad.exe"},
    {"run of blanks", u"a   b"},
    {"leading blank", u" a"},
    {"trailing blank", u"a "},
    {"one blank only", u" "},
    {"blanks only", u"   "},
    {"tab does not quote", u"a\tb"},
    {"tab and blank", u"a\t b"},
    {"quotes and a blank", u"C:\\a b\\\"x\".log"},
    {"looks quoted, holds a blank", u"\"a b\""},
    {"looks quoted, no blank", u"\"a\""},
    {"doubled quotes and a blank", u"a \"\" b"},
    {"quote then blank at the start", u"\" a"},
    {"ends with a quote, holds a blank", u"a b\""},
    {"lone quote", u"\""},
    {"two quotes", u"\"\""},
    {"quote inside, no blank", u"a\"b"},
    {"ends with a quote, no blank", u"a\""},
    {"begins with a quote, no blank", u"\"a"},
    {"trailing backslash and a blank", u"C:\\a b\\"},
    {"two trailing backslashes and a blank", u"C:\\a b\\\\"},
    {"trailing backslash, no blank", u"C:\\dir\\"},
    {"backslash before a quote and a blank", u"a b\\\"c"},
    {"backslash before a quote, no blank", u"a\\\"b"},
    {"non-BMP character and a blank", u"\U0001F600 x"},
    {"lone surrogate and a blank", std::u16string(1, char16_t(0xDC00)) + u" y"},
};

// Not the launcher's own quoting: an operand without a blank passes
// unquoted, so its quotes are its own, yet the reader cannot tell them from
// the launcher's once a later operand ends the quote.
bool CanPairWithALaterOperand(const std::u16string& text) {
  return !text.empty() && text[0] == u'"' && text.find(u' ') == std::u16string::npos;
}

}  // namespace

TEST(WindowsQuoting, UnquoteGivesBackWhatQuoteIfSpacedQuoted) {
  for (const Operand& operand : kOperands) {
    SCOPED_TRACE(operand.name);
    const std::u16string quoted = QuoteIfSpaced(operand.text);
    EXPECT_EQ(U8(Unquote(quoted)), U8(operand.text)) << "quoted: " << U8(quoted);
  }
}

// The command line the launcher builds for a program it waits for: the
// program, the file, and no further arguments (so it ends in a blank).
TEST(WindowsQuoting, TheLaunchersCommandLineSplitsIntoWhatWasQuoted) {
  for (const Operand& program : kOperands) {
    for (const Operand& file : kOperands) {
      // An empty operand leaves no trace in a command line.
      if (program.text.empty() || file.text.empty()) continue;
      if (CanPairWithALaterOperand(program.text)) continue;
      SCOPED_TRACE(testing::Message() << program.name << ", " << file.name);
      const std::u16string line =
          FormatText(u"%s %s %s", {QuoteIfSpaced(program.text), QuoteIfSpaced(file.text), u""});
      const std::vector<std::u16string> words = SplitCommandLine(line);
      ASSERT_EQ(words.size(), 2u) << U8(line);
      EXPECT_EQ(U8(words[0]), U8(program.text));
      EXPECT_EQ(U8(words[1]), U8(file.text));
    }
  }
}

// Where the round trip is lossy by the nature of the quoting: pinned, so
// that a change to it is a decision.
TEST(WindowsQuoting, AmbiguousCommandLines) {
  const struct {
    const char* name;
    std::u16string first, second;
    std::vector<std::u16string> words;
  } rows[] = {
      {"an empty operand vanishes", u"", u"a b", {u"a b"}},
      {"quotes of two unquoted operands pair up", u"\"a", u"b\"", {u"a b"}},
      {"an unquoted quote pairs with a doubled one", u"\"x", u"\" z", {u"x \"", u"z\""}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::u16string line =
        FormatText(u"%s %s %s", {QuoteIfSpaced(row.first), QuoteIfSpaced(row.second), u""});
    EXPECT_EQ(SplitCommandLine(line), row.words) << U8(line);
  }
}
