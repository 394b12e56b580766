// Win32 implementation of the console device: the console API calls that the
// console layer names, plus a reader for redirected standard input.
#include <algorithm>

#include "common/exceptions.h"
#include "platform/win32/win32_internal.h"

namespace platform {

namespace {

class Win32Console final : public ConsoleDevice {
 public:
  void OpenStandardHandles() override {
    in_ = GetStdHandle(STD_INPUT_HANDLE);
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
  }

  bool ScreenInfo(ConsoleScreenInfo& info) override {
    CONSOLE_SCREEN_BUFFER_INFO csbi;
    if (!GetConsoleScreenBufferInfo(Out(), &csbi)) return false;
    info.cursorX = csbi.dwCursorPosition.X;
    info.cursorY = csbi.dwCursorPosition.Y;
    info.left = csbi.srWindow.Left;
    info.top = csbi.srWindow.Top;
    info.right = csbi.srWindow.Right;
    info.bottom = csbi.srWindow.Bottom;
    info.maxWidth = csbi.dwMaximumWindowSize.X;
    info.maxHeight = csbi.dwMaximumWindowSize.Y;
    return true;
  }

  bool GetMode(StdStream stream, std::uint32_t& mode) override {
    DWORD m = 0;
    if (!GetConsoleMode(stream == StdStream::kInput ? In() : Out(), &m)) return false;
    mode = m;
    return true;
  }

  bool SetMode(StdStream stream, std::uint32_t mode) override {
    return SetConsoleMode(stream == StdStream::kInput ? In() : Out(), mode) != 0;
  }

  bool SetCursorPosition(std::int16_t x, std::int16_t y) override {
    return SetConsoleCursorPosition(Out(), COORD{x, y}) != 0;
  }

  std::uint32_t PendingInputCount() override {
    DWORD n = 0;
    if (!GetNumberOfConsoleInputEvents(In(), &n)) return 0;
    return n;
  }

  bool ReadInput(InputRecord& record) override {
    INPUT_RECORD raw;
    DWORD read = 0;
    if (ReadConsoleInputW(In(), &raw, 1, &read) && read == 1) {
      record = InputRecord{};
      switch (raw.EventType) {
        case KEY_EVENT:
          record.kind = InputKind::kKey;
          record.keyDown = raw.Event.KeyEvent.bKeyDown != 0;
          record.virtualKey = raw.Event.KeyEvent.wVirtualKeyCode;
          record.character = static_cast<char16_t>(raw.Event.KeyEvent.uChar.UnicodeChar);
          break;
        case MOUSE_EVENT: record.kind = InputKind::kMouse; break;
        case WINDOW_BUFFER_SIZE_EVENT: record.kind = InputKind::kWindowSize; break;
        case MENU_EVENT: record.kind = InputKind::kMenu; break;
        default: record.kind = InputKind::kFocus; break;
      }
      return true;
    }
    return ReadRedirected(record);
  }

  void Write(std::u16string_view text) override {
    const std::string bytes = EncodeText(text, CodePage());
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      if (!WriteFile(Out(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
        throw EInOutError(u"Die Ausgabe kann nicht geschrieben werden.");
      }
      done += written;
    }
  }

  void Beep() override { MessageBeep(MB_OK); }

 private:
  HANDLE In() { return in_ ? in_ : (in_ = GetStdHandle(STD_INPUT_HANDLE)); }
  HANDLE Out() { return out_ ? out_ : (out_ = GetStdHandle(STD_OUTPUT_HANDLE)); }

  // Decided once, at the first write: a console takes its own output code
  // page, a file or pipe the ANSI code page.
  std::uint32_t CodePage() {
    if (codePage_ == 0) {
      codePage_ = GetFileType(Out()) == FILE_TYPE_CHAR ? GetConsoleOutputCP() : GetACP();
    }
    return codePage_;
  }

  // Standard input that is a file or pipe has no input records: each byte is
  // a key press of its character (ANSI code page), a line end is Enter, and
  // the end of the input ends the reading instead of waiting for ever.
  bool ReadRedirected(InputRecord& record) {
    char byte = 0;
    DWORD read = 0;
    if (!ReadFile(In(), &byte, 1, &read, nullptr) || read == 0) return false;
    wchar_t wide = 0;
    MultiByteToWideChar(CP_ACP, 0, &byte, 1, &wide, 1);
    record = InputRecord{};
    record.kind = InputKind::kKey;
    record.keyDown = true;
    record.character = (byte == '\n' || byte == '\r') ? u'\r' : static_cast<char16_t>(wide);
    record.virtualKey = record.character == 0x1B ? kVirtualKeyEscape : 0;
    return true;
  }

  HANDLE in_ = nullptr;
  HANDLE out_ = nullptr;
  std::uint32_t codePage_ = 0;
};

}  // namespace

ConsoleDevice& SystemConsole() {
  static Win32Console console;
  return console;
}

}  // namespace platform
