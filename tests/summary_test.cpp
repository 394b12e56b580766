#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/compact_lines.h"
#include "app/run_settings.h"
#include "app/result_lines.h"
#include "app/scan.h"
#include "app/summary.h"
#include "common/ustring.h"
#include "fake_console.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "test_util.h"

TEST(GroupThousands, DotsBetweenGroupsOfThree) {
  const std::pair<std::int32_t, const char16_t*> rows[] = {
      {0, u"0"},           {7, u"7"},           {999, u"999"},
      {1000, u"1.000"},    {9999, u"9.999"},    {12345, u"12.345"},
      {999999, u"999.999"}, {1000000, u"1.000.000"}, {1234567, u"1.234.567"},
      {2147483647, u"2.147.483.647"},
  };
  for (const auto& [count, text] : rows) {
    SCOPED_TRACE(count);
    EXPECT_EQ(GroupThousands(count), text);
  }
}

TEST(EncodeResultLog, CrLfAfterEveryLineAndBomOnlyForUtf8) {
  const std::vector<std::u16string> lines = {u"Text: \"ä.txt\"", u"", u"Gefundene Dateien: 1  |  Fehler: 0"};
  EXPECT_EQ(EncodeResultLog(lines, platform::kUtf8CodePage),
            "\xEF\xBB\xBFText: \"\xC3\xA4.txt\"\r\n\r\nGefundene Dateien: 1  |  Fehler: 0\r\n");
  EXPECT_EQ(EncodeResultLog(lines, 1252),
            "Text: \"\xE4.txt\"\r\n\r\nGefundene Dateien: 1  |  Fehler: 0\r\n");
}

// The check mode's report keeps its lines in a few bytes each; they must
// come back exactly, whatever units they hold and wherever two lines part.
TEST(CompactLines, EveryLineComesBackAsItWent) {
  const std::vector<std::u16string> lines = {
      u"Text: \"/w/a.txt\" (Zeile 1)",
      u"Text: \"/w/a.txt\" (Zeile 12)",  // longer than the line before
      u"Text: \"/w/\" (Zeile 1)",           // shorter
      u"",
      u"UTF-8: \"/w/\U0001F600.txt\"",
      u"UTF-8: \"/w/\U0001F601.txt\"",  // parts within a surrogate pair
      u"Fehler: \"/w/\xD800\xDC80\xDFFF.txt\"",  // a pair, then a lone low one
      u"Fehler: \"/w/\xDBFF\"",                    // a lone high one at the end
      std::u16string(3 << 20, u'\u00e4'),           // longer than a block
      u"x",
  };
  TCompactLines compact;
  for (const std::u16string& line : lines) compact.push_back(line);
  std::vector<std::u16string> back;
  compact.ForEach([&](const std::u16string& line) { back.push_back(line); });
  EXPECT_EQ(compact.size(), lines.size());
  ASSERT_EQ(back.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(back[i] == lines[i]);
  }
}

TEST(ResultLine, ControlCharactersOfAPathBecomeQuestionMarks) {
  EXPECT_EQ(ResultLine(ckText, u"a\nb\rc\x1B[1m\td"), u"Text: \"a?b?c?[1m?d\"");
  // DEL, C1 (CSI among them) and the raw bytes 0x80 to 0x9F of a name that
  // is no UTF-8 can only be in POSIX names; Windows names keep them.
  const std::u16string wide = u"x\x7F\x85\x9B" u"1m\xDC9B\xDC80|\xA0\xDCA0\xDC7Fy";
  EXPECT_EQ(ResultLine(ckUtf8, wide),
            u"UTF-8: \"" + (platform::Win32PathRules() ? wide : u"x???1m??|\xA0\xDCA0\xDC7Fy") +
                u"\"");
  // Likewise the line and paragraph separators, which break a line in an
  // editor, and the bidirectional embeddings, overrides and isolates, which
  // make a line read otherwise than its bytes; their neighbours stay.
  const std::u16string turning = u"a\x2028\x2029\x202A\x202C\x202E\x2066\x2068\x2069" u"b";
  const std::u16string near = u"\x2027\x202F\x2065\x206A\x200E\x20AC";
  EXPECT_EQ(U8(ResultLine(ckUtf8, turning + near)),
            U8(u"UTF-8: \"" + (platform::Win32PathRules() ? turning : u"a????????b") + near + u"\""));
}

namespace {

std::string ReadAll(const std::u16string& path) {
  std::ifstream in(U8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A finished scan as the summary finds it.
class SummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunSettings = TRunSettings{};
    RunSettings.LogFileName = dir_ / u"result.log";
    RunSettings.FormatFilter = TCharsetKinds::All();
    RunSettings.ResultLines = std::make_unique<TResultLines>(platform::AnsiCodePage());
  }
  void TearDown() override { RunSettings.ResultLines.reset(); }

  void Listed(TCharsetKind kind, const std::u16string& path) {
    ++RunSettings.FilesChecked;
    ++RunSettings.FilesListed;
    if (kind == ckError) ++RunSettings.ErrorCount;
    RunSettings.ResultLines->push_back(ResultLine(kind, path));
  }

  TempDir dir_;
  FakeConsole fake_;
};

}  // namespace

TEST_F(SummaryTest, NothingFoundBeepsAndWritesNoLog) {
  FakeConsoleScope scope(fake_);
  ReportSummary();
  EXPECT_EQ(U8(fake_.output), "\r\n\r\n<BEEP>Es wurden keine entsprechenden Dateien gefunden!\r\n");
  EXPECT_FALSE(platform::IsExistingFile(RunSettings.LogFileName));
}

TEST_F(SummaryTest, ClassifiedButNoneSelectedShowsZeroCountsAndNoLog) {
  RunSettings.FilesChecked = 3;
  FakeConsoleScope scope(fake_);
  ReportSummary();
  EXPECT_EQ(U8(fake_.output), "\r\n\r\nGefundene Dateien: 0  |  Fehler: 0\r\n");
  EXPECT_EQ(fake_.beeps, 0);
  EXPECT_FALSE(platform::IsExistingFile(RunSettings.LogFileName));
}

TEST_F(SummaryTest, ListedFilesGoIntoTheLogAndTheQuestionIsAsked) {
  Listed(ckText, u"brief.txt");
  Listed(ckError, u"gesperrt.txt");
  Listed(ckUtf8Bom, u"notiz.txt");
  ASSERT_TRUE(dir_.Write(u"result.log", std::string(5000, 'x')));  // replaced, not appended to
  fake_.Type(u"n\r");
  FakeConsoleScope scope(fake_);
  ReportSummary();
  const std::u16string log = RunSettings.LogFileName;
  EXPECT_EQ(U8(fake_.output), U8(u"\r\n\r\nGefundene Dateien: 3  |  Fehler: 1\r\n"
                                 u"Soll die Logdatei \"" + log + u"\" geöffnet werden, (J/N)? N\r\n"));
  const std::vector<std::u16string> lines = {
      u"Text: \"brief.txt\"", u"Fehler: \"gesperrt.txt\"", u"UTF-8-BOM: \"notiz.txt\"", u"",
      u"Gefundene Dateien: 3  |  Fehler: 1"};
  EXPECT_EQ(ReadAll(log), EncodeResultLog(lines, platform::AnsiCodePage()));
}

TEST_F(SummaryTest, AbortLineBeforeTheSummaryOnConsoleAndInLog) {
  Listed(ckUtf8, u"a.txt");
  RunSettings.Aborted = true;
  fake_.Type(u"\x1B");
  FakeConsoleScope scope(fake_);
  ReportSummary();
  EXPECT_EQ(U8(fake_.output),
            U8(u"\r\n\r\nEs wurde durch den Benutzer abgebrochen!\r\nGefundene Dateien: 1  |  Fehler: 0\r\n"
               u"Soll die Logdatei \"" + RunSettings.LogFileName + u"\" geöffnet werden, (J/N)? N\r\n"));
  EXPECT_EQ(ReadAll(RunSettings.LogFileName),
            EncodeResultLog({u"UTF-8: \"a.txt\"", u"", u"Es wurde durch den Benutzer abgebrochen!",
                             u"Gefundene Dateien: 1  |  Fehler: 0"},
                            platform::AnsiCodePage()));
}

TEST_F(SummaryTest, AbortBeforeAnyFileReportsNothingFound) {
  RunSettings.Aborted = true;
  FakeConsoleScope scope(fake_);
  ReportSummary();
  EXPECT_EQ(U8(fake_.output),
            "\r\n\r\nEs wurde durch den Benutzer abgebrochen!\r\n<BEEP>Es wurden keine entsprechenden "
            "Dateien gefunden!\r\n");
}

TEST_F(SummaryTest, LogThatCannotBeSavedBeepsAndAsksNothing) {
  Listed(ckText, u"a.txt");
  const std::u16string d(1, platform::kPathDelimiter);
  RunSettings.LogFileName = dir_ / u"missing" + d + u"result.log";
  fake_.Type(u"j\r");
  FakeConsoleScope scope(fake_);
  SaveResultLog();
  EXPECT_EQ(U8(fake_.output),
            U8(u"<BEEP>Die Logdatei \"" + RunSettings.LogFileName + u"\" konnte nicht gespeichert werden!\r\n"));
  EXPECT_EQ(fake_.input.size(), 2u);  // the question was never asked
}
