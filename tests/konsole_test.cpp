#include <gtest/gtest.h>

#include "LxKonsole/konsole.h"
#include "fake_console.h"
#include "common/ustring.h"
#include "test_util.h"

using platform::InputKind;

TEST(Konsole, WritesLinesWithCrLf) {
  FakeConsole fake;
  FakeConsoleScope scope(fake);
  ConsoleWriteLn(u"");
  ConsoleWrite(u"Prüfe");
  ConsoleWriteLn(u" Dateien");
  EXPECT_EQ(fake.output, u"\r\nPrüfe Dateien\r\n");
}

TEST(Konsole, GeometryAndNoWindow) {
  FakeConsole fake;
  {
    FakeConsoleScope scope(fake);  // no screen: redirected
    EXPECT_TRUE(NoWindow);
    EXPECT_EQ(WindowWidth, 0);
    EXPECT_EQ(WindowHeight, 0);
    EXPECT_EQ(CursorX(), 0);
    EXPECT_EQ(CursorY(), 0);
  }
  fake.SetWindow(80, 25);
  fake.screen.top = 100;  // the window shows rows 100 to 124 of the buffer
  fake.screen.bottom = 124;
  fake.screen.cursorX = 4;
  fake.screen.cursorY = 110;
  FakeConsoleScope scope(fake);
  EXPECT_FALSE(NoWindow);
  EXPECT_EQ(WindowWidth, 80);
  EXPECT_EQ(WindowHeight, 25);
  EXPECT_EQ(CursorX(), 5);
  EXPECT_EQ(CursorY(), 111);
}

TEST(Konsole, StartupSwitchesProcessingOnAndKeepsOtherBits) {
  FakeConsole fake;
  fake.inputMode = 0x1F6;   // processed input off, other bits on
  fake.outputMode = 0x2;    // processed output off
  FakeConsoleScope scope(fake);
  ConsoleStartup();
  EXPECT_EQ(fake.inputMode, 0x1F7u);
  EXPECT_EQ(fake.outputMode, 0x3u);
  SetOutputProcessing(true);   // raw: processed output off
  SetInputProcessing(false);
  EXPECT_EQ(fake.outputMode, 0x2u);
  EXPECT_EQ(fake.inputMode, 0x1F6u);
}

TEST(Konsole, EscapePressedConsumesUpToTheFirstEsc) {
  struct Row {
    const char* name;
    std::vector<platform::InputRecord> queue;
    bool result;
    std::size_t left;
  } rows[] = {
      {"empty queue", {}, false, 0},
      {"press a, release a, press Esc, release Esc",
       {FakeConsole::Key(u'a'), FakeConsole::Key(u'a', false), FakeConsole::Esc(),
        FakeConsole::Esc(false)},
       true, 1},
      {"only a release of Esc", {FakeConsole::Esc(false)}, false, 0},
      {"mouse and focus only",
       {FakeConsole::Other(InputKind::kMouse), FakeConsole::Other(InputKind::kFocus)}, false, 0},
      // The test is on the key code, not the character.
      {"Esc key code without character", {FakeConsole::Key(0, true, 0x1B)}, true, 0},
      {"ESC character from another key", {FakeConsole::Key(u'\x1B', true, 0x41)}, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeConsole fake;
    fake.input.assign(row.queue.begin(), row.queue.end());
    FakeConsoleScope scope(fake);
    EXPECT_EQ(EscapePressed(), row.result);
    EXPECT_EQ(fake.input.size(), row.left);
  }
}

TEST(Konsole, ReadKeyCharSkipsWhatGivesNoCharacter) {
  FakeConsole fake;
  fake.input = {FakeConsole::Key(0, true, 0x10),  // Shift
                FakeConsole::Other(InputKind::kMouse), FakeConsole::Key(u'x', false),
                FakeConsole::Key(u'x')};
  FakeConsoleScope scope(fake);
  EXPECT_EQ(ReadKeyChar(), u'x');
  // Nothing more can come: Esc, never a wait.
  EXPECT_EQ(ReadKeyChar(), u'\x1B');
}

TEST(Konsole, AskChoice) {
  struct Row {
    const char* name;
    std::u16string allowed;
    char16_t def;
    char16_t esc;
    std::u16string keys;
    char16_t result;
    std::u16string shown;  // what the prompt wrote
  } rows[] = {
      {"Enter takes the default", u"jn", u'j', u'\x1B', u"\r", u'J', u"J"},
      {"n then Enter", u"jn", u'j', u'\x1B', u"n\r", u'N', u"JN"},
      {"upper case accepted too", u"jn", u'j', u'\x1B', u"N\r", u'N', u"JN"},
      {"other keys ignored", u"jn", u'j', u'\x1B', u"x\r", u'J', u"J"},
      {"Esc answers the Esc choice", u"jn", u'j', u'\x1B', u"n\x1B", u'\x1B', u"JN"},
      // "J" left standing read as if J had been chosen.
      {"Esc shows its answer when it is a choice", u"jn", u'j', u'n', u"\x1B", u'N', u"JN"},
      {"Esc on its answer shown already", u"jn", u'j', u'n', u"n\x1B", u'N', u"JN"},
      {"default not allowed: Enter waits for a key", u"jn", u'x', u'\x1B', u"\rj\r", u'J', u"XJ"},
      {"nothing allowed: only Esc ends", u"", u'j', u'\x1B', u"\rjn\x1B", u'\x1B', u"J"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeConsole fake;
    fake.SetWindow(80, 25);
    fake.screen.cursorX = 10;
    fake.screen.cursorY = 3;
    fake.Type(row.keys);
    FakeConsoleScope scope(fake);
    EXPECT_EQ(AskChoice(row.allowed, row.def, row.esc), row.result);
    EXPECT_EQ(U8(fake.output), U8(row.shown));
    // Every write of a choice is followed by a move back onto it.
    for (const auto& move : fake.cursorMoves) EXPECT_EQ(move, std::make_pair(10, 3));
  }
}

TEST(Konsole, AskChoiceWithoutWindowWritesTheAnswerTakenOnce) {
  // A file or a pipe cannot be drawn over: "JNJ" read as three answers, and
  // "J" after the end of the input as if J had been chosen.
  struct Row {
    const char* name;
    char16_t esc;
    std::u16string keys;
    char16_t result;
    std::u16string shown;
  } rows[] = {
      {"the last choice, by Enter", u'\x1B', u"nj\r", u'J', u"J"},
      {"n then Enter", u'\x1B', u"xn\r", u'N', u"N"},
      {"the end of the input is Esc", u'n', u"", u'N', u"N"},
      {"an Esc answer that is no choice shows nothing", u'\x1B', u"n\x1B", u'\x1B', u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeConsole fake;
    fake.Type(row.keys);
    FakeConsoleScope scope(fake);
    EXPECT_EQ(AskChoice(u"jn", u'j', row.esc), row.result);
    EXPECT_EQ(U8(fake.output), U8(row.shown));
    EXPECT_TRUE(fake.cursorMoves.empty());
  }
}

TEST(Konsole, AskChoiceWhenTheCursorCannotBeTold) {
  // A window, but no answer to the cursor request (a dumb terminal): each
  // choice is stepped back onto by a backspace, so the next one covers it
  // instead of standing beside it ("JN").
  FakeConsole fake;
  fake.SetWindow(80, 25);
  fake.cursorAnswers = false;
  fake.screen.cursorX = 10;
  fake.Type(u"n\r");
  FakeConsoleScope scope(fake);
  EXPECT_FALSE(NoWindow);
  EXPECT_EQ(CursorX(), 0);
  EXPECT_EQ(CursorY(), 0);
  EXPECT_EQ(AskChoice(u"jn", u'j', u'\x1B'), u'N');
  EXPECT_EQ(fake.output, u"J\bN\b");
  EXPECT_TRUE(fake.cursorMoves.empty());
  EXPECT_EQ(fake.cells, (std::map<std::pair<int, int>, char16_t>{{{10, 0}, u'N'}}));
}

TEST(Konsole, AskChoiceCoversItsChoiceWhereverTheLineEnds) {
  // The prompt ends at various columns of an 80-column window whose cursor
  // wraps as a terminal (pending) or the Windows console (at once) does.
  // Whatever the cell the default J landed in, the N covers it, no stale J
  // stays anywhere, and the cursor rests on the N.
  using Wrap = FakeConsole::Wrap;
  struct Row {
    const char* name;
    Wrap wrap;
    int promptLength;  // characters of the prompt on its row
    std::pair<int, int> cell;  // where the choice shows, 0-based
  } rows[] = {
      {"terminal, two columns left", Wrap::kPending, 78, {78, 3}},
      {"terminal, one column left", Wrap::kPending, 79, {79, 3}},
      {"terminal, line full", Wrap::kPending, 80, {0, 4}},
      {"console, one column left", Wrap::kImmediate, 79, {79, 3}},
      {"console, line full", Wrap::kImmediate, 80, {0, 4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeConsole fake;
    fake.SetWindow(80, 25);
    fake.wrap = row.wrap;
    fake.screen.cursorY = 3;
    fake.Type(u"n\x1B");
    FakeConsoleScope scope(fake);
    ConsoleWrite(std::u16string(static_cast<std::size_t>(row.promptLength), u'.'));
    EXPECT_EQ(AskChoice(u"jn", u'j', u'\x1B'), u'\x1B');
    int prompt = 0, shown = 0;
    for (const auto& [cell, c] : fake.cells) {
      if (c == u'.') {
        ++prompt;
        continue;
      }
      ++shown;
      EXPECT_EQ(cell, row.cell);
      EXPECT_EQ(c, u'N');
    }
    EXPECT_EQ(prompt, row.promptLength);  // no choice drawn over the prompt
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(std::make_pair(int{fake.screen.cursorX}, int{fake.screen.cursorY}), row.cell);
  }
}

TEST(Konsole, BannerLines) {
  FakeConsole fake;
  FakeConsoleScope scope(fake);
  WriteBanner(u"2013-2025", u"V1.03");
  const std::u16string program = platform::FileNamePart(platform::ProgramPath());
  EXPECT_EQ(U8(fake.output),
            U8(program + u" V1.03 (" + BuildTag + u")\r\n" + NoticeText + u"2013-2025\r\n" +
               u"    E-Mail: " + ContactEmail + u", Internet: " + ContactWeb + u"\r\n"));
}
