// POSIX implementation of the console device: a terminal in place of the
// Win32 console. Assumes Linux with glibc.
//
// How each console operation is given:
// - Handles: taking the terminal of standard input over (terminal_modes.cpp).
// - Screen: the window is the terminal's size (TIOCGWINSZ on standard
//   output), measured once; redirected output, or a terminal that reports no
//   size, has none. The cursor is asked of the terminal (console_input.cpp).
// - Modes: processed input is the terminal's signal keys, processed output
//   its output processing.
// - Cursor moves: ESC [ row ; column H to a terminal; a position below 0 is
//   refused, as the Windows console refuses it.
// - Input records: key presses from the terminal, or characters from a
//   redirected standard input.
// - Writing: the locale's codeset, decided at the first write; a line ends
//   with LF, as every POSIX tool's does (the console layer ends lines with
//   CR LF, which pipes, grep and diff would see as a stray CR).
// - Beep: BEL to a terminal, nothing to redirected output.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/exceptions.h"
#include "platform/posix/terminal.h"

namespace platform {

namespace {

bool StdoutIsTerminal() {
  static const bool terminal = isatty(STDOUT_FILENO) != 0;
  return terminal;
}

// Writes all bytes to standard output; false when the system fails.
bool WriteAll(const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(STDOUT_FILENO, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // Nothing written for bytes that were offered would be offered again
    // for ever.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The text with each CR LF made LF. A terminal still gets both, from its
// own output processing (ONLCR), which the console keeps on.
std::u16string PosixLineEnds(std::u16string_view text) {
  std::u16string out(text);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == u'\r' && i + 1 < out.size() && out[i + 1] == u'\n') continue;
    out[kept++] = out[i];
  }
  out.resize(kept);
  return out;
}

std::int16_t Clamp16(unsigned value) {
  return static_cast<std::int16_t>(value > 0x7FFF ? 0x7FFF : value);
}

class PosixConsole final : public ConsoleDevice {
 public:
  void OpenStandardHandles() override {
    posix::TakeOverTerminal();
    if (measured_) return;
    measured_ = true;
    struct winsize size = {};
    if (StdoutIsTerminal() && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
      columns_ = Clamp16(size.ws_col);
      rows_ = Clamp16(size.ws_row);
    }
  }

  bool ScreenInfo(ConsoleScreenInfo& info) override {
    if (!measured_) OpenStandardHandles();
    if (columns_ <= 0 || rows_ <= 0) return false;
    info = ConsoleScreenInfo{};
    info.cursorX = -1;
    info.cursorY = -1;
    info.right = static_cast<std::int16_t>(columns_ - 1);
    info.bottom = static_cast<std::int16_t>(rows_ - 1);
    info.maxWidth = columns_;
    info.maxHeight = rows_;
    return true;
  }

  bool CursorPosition(std::int16_t& x, std::int16_t& y) override {
    return input_.QueryCursor(x, y);
  }

  bool GetMode(StdStream stream, std::uint32_t& mode) override {
    bool on = false;
    const bool ok = stream == StdStream::kInput ? posix::GetSignalKeys(on)
                                                : posix::GetOutputProcessing(on);
    if (ok) mode = on ? kProcessedModeBit : 0;
    return ok;
  }

  bool SetMode(StdStream stream, std::uint32_t mode) override {
    const bool on = (mode & kProcessedModeBit) != 0;
    return stream == StdStream::kInput ? posix::SetSignalKeys(on)
                                       : posix::SetOutputProcessing(on);
  }

  bool SetCursorPosition(std::int16_t x, std::int16_t y) override {
    if (x < 0 || y < 0 || !StdoutIsTerminal()) return false;
    char sequence[32];
    const int length = std::snprintf(sequence, sizeof sequence, "\x1B[%d;%dH", y + 1, x + 1);
    return WriteAll(sequence, static_cast<std::size_t>(length));
  }

  std::uint32_t PendingInputCount() override { return input_.Pending(); }

  bool ReadInput(InputRecord& record) override { return input_.Read(record); }

  void Write(std::u16string_view text) override {
    if (codePage_ == 0) codePage_ = AnsiCodePage();
    const std::string bytes = EncodeText(PosixLineEnds(text), codePage_);
    if (!WriteAll(bytes.data(), bytes.size())) {
      throw EInOutError(u"Die Ausgabe kann nicht geschrieben werden.");
    }
  }

  // A BEL only where it rings: a redirected log must not receive it.
  void Beep() override {
    if (StdoutIsTerminal()) (void)WriteAll("\a", 1);
  }

 private:
  posix::KeyInput input_;
  bool measured_ = false;
  std::int16_t columns_ = 0;
  std::int16_t rows_ = 0;
  std::uint32_t codePage_ = 0;  // decided at the first write
};

}  // namespace

ConsoleDevice& SystemConsole() {
  static PosixConsole console;
  return console;
}

}  // namespace platform
