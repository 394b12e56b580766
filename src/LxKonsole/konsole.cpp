#include "LxKonsole/konsole.h"

#include "common/ustring.h"
#include "platform/console_device.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "zscheck_version.h"


bool NoWindow = true;
std::int16_t WindowWidth = 0;
std::int16_t WindowHeight = 0;

namespace {

platform::ConsoleDevice* Device = nullptr;

platform::ConsoleDevice& Console() {
  return Device != nullptr ? *Device : platform::SystemConsole();
}

constexpr char16_t kEnter = u'\r';
constexpr char16_t kEsc = u'\x1B';

char16_t UpperChar(char16_t c) {
  const std::u16string upper = platform::UpperCase(std::u16string(1, c));
  return upper.empty() ? c : upper[0];
}

}  // namespace

const char16_t* const BuildTag = u"" ZSCHECK_BUILD_TAG;
const char16_t* const NoticeText = u"Copyright (c) die zscheck-Entwickler ";
const char16_t* const ContactEmail = u"zscheck@example.org";
const char16_t* const ContactWeb = u"https://example.org/zscheck";

platform::ConsoleDevice* UseConsoleDevice(platform::ConsoleDevice* device) {
  platform::ConsoleDevice* previous = Device;
  Device = device;
  return previous;
}

void ConsoleStartup() {
  ConsoleInit();
  SetOutputProcessing(false);
  SetInputProcessing(true);
}

void ConsoleInit() {
  Console().OpenStandardHandles();
  platform::ConsoleScreenInfo info;
  // Redirected output has no screen buffer: that is "no window" as well.
  NoWindow = !Console().ScreenInfo(info) || info.maxWidth <= 0 || info.maxHeight <= 0;
  if (NoWindow) {
    WindowWidth = 0;
    WindowHeight = 0;
  } else {
    WindowWidth = static_cast<std::int16_t>(info.right - info.left + 1);
    WindowHeight = static_cast<std::int16_t>(info.bottom - info.top + 1);
  }
}

namespace {

void SetModeBit(platform::StdStream stream, bool on) {
  std::uint32_t mode = 0;
  Console().GetMode(stream, mode);
  mode = on ? (mode | platform::kProcessedModeBit) : (mode & ~platform::kProcessedModeBit);
  Console().SetMode(stream, mode);
}

}  // namespace

void SetOutputProcessing(bool Raw) { SetModeBit(platform::StdStream::kOutput, !Raw); }

void SetInputProcessing(bool Enable) { SetModeBit(platform::StdStream::kInput, Enable); }

void ConsoleWrite(const std::u16string& text) { Console().Write(text); }

void ConsoleWriteLn(const std::u16string& text) { Console().Write(text + u"\r\n"); }

int CursorX() {
  std::int16_t x = -1, y = -1;
  if (NoWindow || !Console().CursorPosition(x, y)) return 0;
  return x + 1;
}

int CursorY() {
  std::int16_t x = -1, y = -1;
  if (NoWindow || !Console().CursorPosition(x, y)) return 0;
  return y + 1;
}

void GotoXY(int X, int Y) {
  Console().SetCursorPosition(static_cast<std::int16_t>(X - 1), static_cast<std::int16_t>(Y - 1));
}

bool KeyPending() { return Console().PendingInputCount() > 0; }

char16_t ReadKeyChar() {
  platform::InputRecord record;
  while (Console().ReadInput(record)) {
    if (record.kind == platform::InputKind::kKey && record.keyDown && record.character != 0) {
      return record.character;
    }
  }
  // Nothing can come any more: answer as if Esc had been pressed rather
  // than wait for ever.
  return kEsc;
}

bool EscapePressed() {
  bool result = false;
  platform::InputRecord record;
  while (!result && KeyPending()) {
    if (!Console().ReadInput(record)) break;
    result = record.kind == platform::InputKind::kKey && record.keyDown &&
             record.virtualKey == platform::kVirtualKeyEscape;
  }
  return result;
}

namespace {

// The cursor position, 1-based, asked of the console once for both values
// (a terminal answers each request by a round trip). False when there is no
// window or the console cannot tell.
bool CursorPosition(int& x, int& y) {
  std::int16_t x0 = -1, y0 = -1;
  if (NoWindow || !Console().CursorPosition(x0, y0)) return false;
  x = x0 + 1;
  y = y0 + 1;
  return true;
}

// Where the one character just written at the cursor position (x, y) is
// shown, told by where the cursor stands now (x2, y2). Normally one column
// to its left. A character in the last column leaves the cursor either in
// place (a terminal keeps the wrap pending) or at the start of the next
// line (the Windows console). And where the cursor stood at the end of a
// full line with the wrap pending, which reports as the last column too,
// the character went to the start of the next line.
void FindWrittenCharacter(int x, int y, int x2, int y2, int& atX, int& atY) {
  if (x2 == x && y2 == y) {
    atX = x;
    atY = y;
  } else if (x2 == 1 && y2 > 1) {
    atX = x;
    atY = y2 - 1;
  } else {
    atX = x2 - 1;
    atY = y2;
  }
}

}  // namespace

char16_t AskChoice(const std::u16string& Allowed, char16_t DefaultChoice, char16_t EscChoice) {
  const std::u16string allowed = platform::UpperCase(Allowed);
  char16_t current = UpperChar(DefaultChoice);
  const char16_t esc = UpperChar(EscChoice);
  const auto isChoice = [&](char16_t c) { return allowed.find(c) != std::u16string::npos; };
  // Output without a window (a file, a pipe) cannot be drawn over: it gets
  // the answer taken, once, so that the transcript reads as what was chosen.
  const bool drawn = !NoWindow;
  int x = 0, y = 0;
  const bool placed = drawn && CursorPosition(x, y);
  // Back onto the shown choice: by position, or where none is known on a
  // screen (a terminal that does not report its cursor) by a backspace.
  const auto stepBack = [&] {
    if (placed) {
      GotoXY(x, y);
    } else {
      ConsoleWrite(u"\b");
    }
  };
  const auto show = [&](char16_t choice) {
    ConsoleWrite(std::u16string(1, choice));
    stepBack();
  };
  if (drawn) {
    ConsoleWrite(std::u16string(1, current));
    if (placed) {
      // The choice is looked for where it was drawn, so that the cursor
      // rests on it and each new choice covers the old one, also when the
      // question fills its line to the last column.
      int x2 = 0, y2 = 0;
      if (CursorPosition(x2, y2)) FindWrittenCharacter(x, y, x2, y2, x, y);
    }
    stepBack();
  }
  char16_t answer = 0;
  for (bool answered = false; !answered;) {
    const char16_t key = UpperChar(ReadKeyChar());
    if (key == kEnter) {
      answered = isChoice(current);
      answer = current;
    } else if (key == kEsc) {
      answered = true;
      answer = esc;
      // The choice left standing is the answer taken, where Esc's answer is
      // one of the choices.
      if (drawn && isChoice(esc) && esc != current) show(esc);
    } else if (isChoice(key)) {
      current = key;
      if (drawn) show(key);
    }
  }
  if (!drawn && isChoice(answer)) ConsoleWrite(std::u16string(1, answer));
  return answer;
}

void ConsoleBeep() { Console().Beep(); }

void WriteBanner(const std::u16string& Years, const std::u16string& Version) {
  ConsoleWriteLn(FormatText(u"%s %s (%s)", {platform::FileNamePart(platform::ProgramPath()), Version, BuildTag}));
  ConsoleWriteLn(NoticeText + Years);
  ConsoleWriteLn(FormatText(u"    E-Mail: %s, Internet: %s", {ContactEmail, ContactWeb}));
}
