// Win32 implementation of the console device: the console API calls that the
// console layer names, plus a reader for redirected standard input, which
// has no input records.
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
    if (!ConsoleInput()) return ReadRedirected(record);
    INPUT_RECORD raw;
    DWORD read = 0;
    // A console that fails the read can deliver nothing; reading it as a
    // file instead would wait for a whole line.
    if (!ReadConsoleInputW(In(), &raw, 1, &read) || read != 1) return false;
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

  void Write(std::u16string_view text) override {
    const std::string bytes = EncodeText(text, CodePage());
    const WrittenCount counted = outputIsConsole_ ? WrittenCount::kNotBytes : WrittenCount::kBytes;
    if (win32::WriteAll(Out(), bytes, counted) != SysError::kNone) {
      throw EInOutError(u"Die Ausgabe kann nicht geschrieben werden.");
    }
  }

  void Beep() override { MessageBeep(MB_OK); }

 private:
  HANDLE In() { return in_ ? in_ : (in_ = GetStdHandle(STD_INPUT_HANDLE)); }
  HANDLE Out() { return out_ ? out_ : (out_ = GetStdHandle(STD_OUTPUT_HANDLE)); }

  // Decided once, at the first write: a console takes its own output code
  // page, a file or pipe the ANSI code page. (A process without a console
  // gets 0 from GetConsoleOutputCP, which converts as CP_ACP.)
  std::uint32_t CodePage() {
    if (!codePageDecided_) {
      outputIsConsole_ = GetFileType(Out()) == FILE_TYPE_CHAR;
      codePage_ = outputIsConsole_ ? GetConsoleOutputCP() : GetACP();
      codePageDecided_ = true;
    }
    return codePage_;
  }

  // Standard input has input records only when it is a console; the NUL
  // device is a character device too, but has no console mode.
  bool ConsoleInput() {
    if (!inputKindKnown_) {
      DWORD mode = 0;
      consoleInput_ = GetConsoleMode(In(), &mode) != 0;
      inputKindKnown_ = true;
    }
    return consoleInput_;
  }

  // Standard input that is a file or pipe has no input records: each
  // character (ANSI code page) is a key press, a line end is Enter, and the
  // end of the input ends the reading instead of waiting for ever. A
  // character of a multi-byte code page is read byte by byte until it is
  // whole; one beyond the BMP gives its two halves, one record each.
  bool ReadRedirected(InputRecord& record) {
    record = InputRecord{};
    record.kind = InputKind::kKey;
    record.keyDown = true;
    if (pendingHalf_ == 0) {
      // A single-byte code page maps every byte; only a multi-byte one is
      // asked to refuse an incomplete character, so that the next byte
      // completes it.
      CPINFO info;
      const int longest = GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1
                              ? std::min<int>(info.MaxCharSize, 4) : 1;
      const DWORD flags = longest > 1 ? MB_ERR_INVALID_CHARS : 0;
      char bytes[4];
      int count = 0;
      wchar_t wide[2] = {0, 0};
      int units = 0;
      while (units == 0) {
        DWORD read = 0;
        if (!ReadFile(In(), &bytes[count], 1, &read, nullptr) || read == 0) {
          if (count == 0) return false;
          wide[0] = 0xFFFD;  // a character cut off by the end of the input
          units = 1;
          break;
        }
        ++count;
        if (count == 1 && (bytes[0] == '\n' || bytes[0] == '\r')) {
          wide[0] = L'\r';
          units = 1;
          break;
        }
        units = MultiByteToWideChar(CP_ACP, flags, bytes, count, wide, 2);
        if (units == 0 && count >= longest) {
          wide[0] = 0xFFFD;  // no character of the code page
          units = 1;
        }
      }
      record.character = static_cast<char16_t>(wide[0]);
      if (units == 2) pendingHalf_ = static_cast<char16_t>(wide[1]);
    } else {
      record.character = pendingHalf_;
      pendingHalf_ = 0;
    }
    record.virtualKey = record.character == 0x1B ? kVirtualKeyEscape : 0;
    return true;
  }

  HANDLE in_ = nullptr;
  HANDLE out_ = nullptr;
  std::uint32_t codePage_ = 0;
  bool codePageDecided_ = false;
  bool outputIsConsole_ = false;  // a character device, decided with the code page
  bool consoleInput_ = false;
  bool inputKindKnown_ = false;
  char16_t pendingHalf_ = 0;  // the second half of a character beyond the BMP
};

}  // namespace

ConsoleDevice& SystemConsole() {
  static Win32Console console;
  return console;
}

}  // namespace platform
