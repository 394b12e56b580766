// POSIX key input: console input records from the terminal of standard
// input, or characters from a redirected standard input, and the cursor
// position report. Assumes Linux with glibc; the terminal is in the settings
// of terminal_modes.cpp (non-canonical, no echo) while it is in hand.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/terminal.h"

namespace platform::posix {

namespace {

// How long the rest of a key sequence may take after its ESC. A terminal
// sends a whole sequence in one write, so its bytes arrive together; only a
// slow line splits them, and a person cannot press Esc and another key
// within this time.
constexpr int kSequenceWaitMs = 25;

// How long the terminal may take to answer the cursor position request. A
// local terminal answers within a few milliseconds; one that does not
// answer at all (a dumb terminal) costs this once per request. An answer
// that comes later is read as a key without a character and ignored.
constexpr int kCursorReportWaitMs = 200;

constexpr char32_t kReplacement = 0xFFFD;

long long NowMs() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool StdinIsTerminal() {
  static const bool terminal = isatty(STDIN_FILENO) != 0;
  return terminal;
}

// A terminal that calls itself dumb, or names no type at all, does not
// answer the cursor position request: asking would cost the whole wait, and
// the request would show as text on it.
bool TerminalReportsCursor() {
  static const bool reports = [] {
    const char* type = std::getenv("TERM");
    return type != nullptr && *type != '\0' && std::strcmp(type, "dumb") != 0;
  }();
  return reports;
}

InputRecord CharacterKey(char16_t c) {
  InputRecord record;
  record.kind = InputKind::kKey;
  record.keyDown = true;
  record.virtualKey = c == u'\x1B' ? kVirtualKeyEscape : (c == u'\r' ? 0x0D : 0);
  record.character = c;
  return record;
}

}  // namespace

std::uint32_t KeyInput::Pending() {
  if (!StdinIsTerminal() || !TerminalInHand()) return 0;
  if (records_.empty() && !ended_) {
    Receive(0);
    Decode(false);
  }
  if (!records_.empty()) return static_cast<std::uint32_t>(records_.size());
  // The start of a key whose end may still come: Read decides it after a
  // short wait.
  return bytes_.empty() ? 0 : 1;
}

bool KeyInput::Read(InputRecord& record) {
  return StdinIsTerminal() ? ReadTerminal(record) : ReadCharacter(record);
}

bool KeyInput::ReadTerminal(InputRecord& record) {
  for (;;) {
    if (!records_.empty()) {
      record = records_.front();
      records_.pop_front();
      return true;
    }
    if (!bytes_.empty()) {
      Decode(false);
      if (records_.empty() && !Receive(kSequenceWaitMs)) Decode(true);
      continue;
    }
    if (ended_) return false;
    Receive(-1);
  }
}

// Standard input is a file or pipe: each character is a key press of its
// own, CR and LF are Enter, and the end of the input ends the reading. One
// byte per read, so that nothing beyond the answer is taken from a pipe.
bool KeyInput::ReadCharacter(InputRecord& record) {
  while (records_.empty()) {
    if (!bytes_.empty() && TakeCharacter()) continue;
    if (ended_) return false;
    char byte = 0;
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;  // end of input, or none at all (closed)
    } else {
      bytes_.push_back(byte);
    }
  }
  record = records_.front();
  records_.pop_front();
  return true;
}

bool KeyInput::TakeCharacter() {
  if (bytes_[0] == '\n' || bytes_[0] == '\r') {
    records_.push_back(CharacterKey(u'\r'));
    bytes_.erase(0, 1);
    return true;
  }
  char32_t c = 0;
  int length = DecodeLocaleCharacter(bytes_, c);
  if (length == 0) {
    if (!ended_) return false;
    length = static_cast<int>(bytes_.size());  // cut off by the end
    c = kReplacement;
  } else if (length < 0) {
    length = 1;
    c = kReplacement;
  }
  bytes_.erase(0, static_cast<std::size_t>(length));
  if (c >= 0x10000) {
    c -= 0x10000;
    records_.push_back(CharacterKey(static_cast<char16_t>(0xD800 + (c >> 10))));
    records_.push_back(CharacterKey(static_cast<char16_t>(0xDC00 + (c & 0x3FF))));
  } else {
    records_.push_back(CharacterKey(static_cast<char16_t>(c)));
  }
  return true;
}

bool KeyInput::Receive(int timeoutMs) {
  const long long deadline = timeoutMs < 0 ? 0 : NowMs() + timeoutMs;
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      const long long left = deadline - NowMs();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&p, 1, wait);
    if (ready < 0) {
      if (errno == EINTR) {
        if (timeoutMs == 0) return false;
        continue;
      }
      ended_ = true;
      return false;
    }
    if (ready == 0) return false;
    if (p.revents & POLLNVAL) {
      ended_ = true;
      return false;
    }
    char buffer[256];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      bytes_.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    // End of file or an error (EIO once the terminal has hung up): nothing
    // will come any more.
    ended_ = true;
    return false;
  }
}

void KeyInput::Decode(bool settled) {
  std::vector<InputRecord> decoded;
  DecodeTerminalKeys(bytes_, settled, DecodeLocaleCharacter, decoded);
  records_.insert(records_.end(), decoded.begin(), decoded.end());
}

bool KeyInput::QueryCursor(std::int16_t& x, std::int16_t& y) {
  if (!StdinIsTerminal() || !TerminalInHand() || !OutputIsTheTerminal() || ended_ ||
      !TerminalReportsCursor()) {
    return false;
  }
  static const char kRequest[] = "\x1B[6n";
  if (write(STDOUT_FILENO, kRequest, sizeof kRequest - 1) != sizeof kRequest - 1) return false;
  // Keys typed meanwhile stay in the buffer, ahead of and behind the answer.
  const std::size_t from = bytes_.size();
  const long long deadline = NowMs() + kCursorReportWaitMs;
  for (;;) {
    int row = 0, column = 0;
    if (TakeCursorReport(bytes_, from, row, column)) {
      if (row < 1 || column < 1 || row > 0x8000 || column > 0x8000) return false;
      x = static_cast<std::int16_t>(column - 1);
      y = static_cast<std::int16_t>(row - 1);
      return true;
    }
    const long long left = deadline - NowMs();
    if (left <= 0 || ended_) return false;
    Receive(static_cast<int>(left));
  }
}

}  // namespace platform::posix
