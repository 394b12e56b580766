// The console device: the Win32 console calls the console layer (LxKonsole)
// is built on, one operation per call.
//
// This is a Win32-shaped seam. Windows implements it with the console API;
// POSIX emulates it over a terminal (modes, key presses read as input
// records, the cursor asked for with ESC [6n) and over plain streams where
// standard input or output is no terminal.
//
// Error contract: queries answer false (or 0) when the console cannot tell;
// Write raises EInOutError (common/exceptions.h) when the bytes cannot be
// written.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// GetConsoleScreenBufferInfo of standard output, all values 0-based.
struct ConsoleScreenInfo {
  std::int16_t cursorX = 0, cursorY = 0;
  // The visible window rectangle, inclusive.
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  // The largest window the console could show.
  std::int16_t maxWidth = 0, maxHeight = 0;
};

// One console input record, of the kinds ReadConsoleInputW delivers.
enum class InputKind : std::uint8_t { kKey, kMouse, kFocus, kWindowSize, kMenu };
struct InputRecord {
  InputKind kind = InputKind::kKey;
  bool keyDown = false;          // a press, not a release
  std::uint16_t virtualKey = 0;  // wVirtualKeyCode
  char16_t character = 0;        // 0 for keys that give no character
};
inline constexpr std::uint16_t kVirtualKeyEscape = 0x1B;

// The console mode bit that both ENABLE_PROCESSED_OUTPUT and
// ENABLE_PROCESSED_INPUT use.
inline constexpr std::uint32_t kProcessedModeBit = 0x0001;

enum class StdStream { kInput, kOutput };

// The console operations the console layer (LxKonsole) is built on, one per
// Win32 console call it names. The system's console is SystemConsole(); the
// tests hand LxKonsole a scripted fake instead.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  // GetStdHandle of standard input and output.
  virtual void OpenStandardHandles() = 0;
  // GetConsoleScreenBufferInfo; false when standard output is no console
  // (the record is then not filled). A terminal, whose cursor position costs
  // a round trip, leaves the cursor at (-1, -1) here and tells it only
  // through CursorPosition.
  virtual bool ScreenInfo(ConsoleScreenInfo& info) = 0;
  // The cursor position of the screen-buffer information, 0-based; false
  // when the console cannot tell.
  virtual bool CursorPosition(std::int16_t& x, std::int16_t& y) {
    ConsoleScreenInfo info;
    if (!ScreenInfo(info)) return false;
    x = info.cursorX;
    y = info.cursorY;
    return true;
  }
  // GetConsoleMode and SetConsoleMode.
  virtual bool GetMode(StdStream stream, std::uint32_t& mode) = 0;
  virtual bool SetMode(StdStream stream, std::uint32_t mode) = 0;
  // SetConsoleCursorPosition, 0-based; refused for negative positions.
  virtual bool SetCursorPosition(std::int16_t x, std::int16_t y) = 0;
  // GetNumberOfConsoleInputEvents; 0 when standard input is no console.
  virtual std::uint32_t PendingInputCount() = 0;
  // ReadConsoleInputW: removes one record, waiting if none is there. False
  // when no input can come any more (standard input closed or at its end).
  virtual bool ReadInput(InputRecord& record) = 0;
  // Converts to the output code page (decided at the first write) and writes
  // to standard output at once. Throws EInOutError when the write fails.
  virtual void Write(std::u16string_view text) = 0;
  // MessageBeep(MB_OK), the default beep.
  virtual void Beep() = 0;
};

ConsoleDevice& SystemConsole();

}  // namespace platform
