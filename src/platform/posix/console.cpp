// POSIX implementation of the console device: standard input and output in
// place of the Win32 console.
#include <unistd.h>

#include <cerrno>

#include "common/exceptions.h"
#include "common/lossless_utf8.h"
#include "platform/platform.h"

namespace platform {

namespace {

class PosixConsole final : public ConsoleDevice {
 public:
  void OpenStandardHandles() override {}
  bool ScreenInfo(ConsoleScreenInfo&) override { return false; }
  bool GetMode(StdStream, std::uint32_t&) override { return false; }
  bool SetMode(StdStream, std::uint32_t) override { return false; }
  bool SetCursorPosition(std::int16_t, std::int16_t) override { return false; }
  std::uint32_t PendingInputCount() override { return 0; }

  // Each character of standard input is a key press; a line end is Enter,
  // and the end of the input ends the reading.
  bool ReadInput(InputRecord& record) override {
    std::string bytes;
    unsigned char c = 0;
    for (;;) {
      const ssize_t n = read(STDIN_FILENO, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      break;
    }
    bytes.push_back(static_cast<char>(c));
    const std::u16string text = DecodeLosslessUtf8(bytes);
    record = InputRecord{};
    record.kind = InputKind::kKey;
    record.keyDown = true;
    record.character = (c == '\n' || c == '\r') ? u'\r' : text[0];
    record.virtualKey = c == 0x1B ? kVirtualKeyEscape : 0;
    return true;
  }

  void Write(std::u16string_view text) override {
    const std::string bytes = EncodeText(text, AnsiCodePage());
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw EInOutError(u"Die Ausgabe kann nicht geschrieben werden.");
      }
      done += static_cast<std::size_t>(n);
    }
  }

  // A BEL only where it rings: a redirected log must not receive it.
  void Beep() override {
    if (isatty(STDOUT_FILENO)) {
      const char bell = '\a';
      (void)!write(STDOUT_FILENO, &bell, 1);
    }
  }
};

}  // namespace

ConsoleDevice& SystemConsole() {
  static PosixConsole console;
  return console;
}

}  // namespace platform
