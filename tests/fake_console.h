// A scripted console for the tests: input records come from a queue, output
// is recorded as text, and every other console call is answered from fields
// the test sets. Installing it (FakeConsoleScope) also re-runs ConsoleInit,
// so NoWindow and the window size follow the fake's screen.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LxKonsole/konsole.h"
#include "platform/console_device.h"

class FakeConsole : public platform::ConsoleDevice {
 public:
  // The screen; hasScreen false makes the console look redirected.
  bool hasScreen = false;
  platform::ConsoleScreenInfo screen;
  std::uint32_t inputMode = 0, outputMode = 0;
  std::deque<platform::InputRecord> input;
  // Once the queue is empty: false ends the input (as a closed stdin does).
  std::u16string output;
  std::vector<std::pair<int, int>> cursorMoves;  // 0-based, as the device gets them
  int beeps = 0;
  int openedHandles = 0;
  // False: the console has a window but cannot tell the cursor (a terminal
  // that does not answer the position request).
  bool cursorAnswers = true;

  // What a character written into the last column does: nothing (the line
  // is endless), keep the cursor there with the wrap pending until the next
  // character (a terminal), or move the cursor to the next line at once
  // (the Windows console).
  enum class Wrap { kEndless, kPending, kImmediate };
  Wrap wrap = Wrap::kEndless;
  bool wrapPending = false;
  // Every character written, by its 0-based cell (column, row).
  std::map<std::pair<int, int>, char16_t> cells;

  // A window of the given size whose cursor starts at (0, 0).
  void SetWindow(std::int16_t width, std::int16_t height) {
    hasScreen = true;
    screen = platform::ConsoleScreenInfo{};
    screen.right = static_cast<std::int16_t>(width - 1);
    screen.bottom = static_cast<std::int16_t>(height - 1);
    screen.maxWidth = width;
    screen.maxHeight = height;
  }

  static platform::InputRecord Key(char16_t character, bool down = true,
                                   std::uint16_t virtualKey = 0) {
    platform::InputRecord r;
    r.kind = platform::InputKind::kKey;
    r.keyDown = down;
    r.character = character;
    r.virtualKey = virtualKey != 0 ? virtualKey
                   : (character >= u'a' && character <= u'z')
                       ? static_cast<std::uint16_t>(character - 0x20)
                       : character;
    return r;
  }
  static platform::InputRecord Esc(bool down = true) { return Key(u'\x1B', down, 0x1B); }
  static platform::InputRecord Other(platform::InputKind kind) {
    platform::InputRecord r;
    r.kind = kind;
    return r;
  }
  void Type(const std::u16string& keys) {
    for (char16_t c : keys) input.push_back(Key(c));
  }

  void OpenStandardHandles() override { ++openedHandles; }
  bool ScreenInfo(platform::ConsoleScreenInfo& info) override {
    if (!hasScreen) return false;
    info = screen;
    return true;
  }
  bool CursorPosition(std::int16_t& x, std::int16_t& y) override {
    return cursorAnswers && ConsoleDevice::CursorPosition(x, y);
  }
  bool GetMode(platform::StdStream s, std::uint32_t& mode) override {
    mode = s == platform::StdStream::kInput ? inputMode : outputMode;
    return true;
  }
  bool SetMode(platform::StdStream s, std::uint32_t mode) override {
    (s == platform::StdStream::kInput ? inputMode : outputMode) = mode;
    return true;
  }
  bool SetCursorPosition(std::int16_t x, std::int16_t y) override {
    cursorMoves.emplace_back(x, y);
    if (x < 0 || y < 0) return false;
    screen.cursorX = x;
    screen.cursorY = y;
    wrapPending = false;
    return true;
  }
  std::uint32_t PendingInputCount() override {
    return static_cast<std::uint32_t>(input.size());
  }
  bool ReadInput(platform::InputRecord& record) override {
    if (input.empty()) return false;
    record = input.front();
    input.pop_front();
    return true;
  }
  void Write(std::u16string_view text) override {
    output.append(text);
    // Keep the cursor in step with what was written.
    const int width = screen.right - screen.left + 1;
    for (char16_t c : text) {
      if (c == u'\n' || c == u'\r' || c == u'\b') {
        if (c == u'\n') ++screen.cursorY;
        screen.cursorX = c == u'\b' ? std::max(screen.cursorX - 1, 0) : 0;
        wrapPending = false;
        continue;
      }
      if (wrapPending) {
        screen.cursorX = 0;
        ++screen.cursorY;
        wrapPending = false;
      }
      cells[{screen.cursorX, screen.cursorY}] = c;
      if (wrap == Wrap::kEndless || screen.cursorX + 1 < width) {
        ++screen.cursorX;
      } else if (wrap == Wrap::kPending) {
        wrapPending = true;
      } else {
        screen.cursorX = 0;
        ++screen.cursorY;
      }
    }
  }
  void Beep() override {
    ++beeps;
    output += u"<BEEP>";
  }
};

// Installs a fake console for one scope and measures it like start-up does.
class FakeConsoleScope {
 public:
  explicit FakeConsoleScope(FakeConsole& fake) : previous_(UseConsoleDevice(&fake)) {
    ConsoleInit();
  }
  ~FakeConsoleScope() {
    UseConsoleDevice(previous_);
    ConsoleInit();
  }
  FakeConsoleScope(const FakeConsoleScope&) = delete;
  FakeConsoleScope& operator=(const FakeConsoleScope&) = delete;

 private:
  platform::ConsoleDevice* previous_;
};
