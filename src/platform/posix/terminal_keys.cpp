// Terminal input decoding: from the bytes a terminal sends to console input
// records. Portable logic with no system calls; the POSIX console feeds it
// what it reads from its terminal, and the tests of both targets feed it
// tables of bytes.
#include <cstddef>

#include "platform/posix/terminal_keys.h"

namespace platform {

namespace {

constexpr unsigned char kEscByte = 0x1B;
constexpr std::uint16_t kVirtualKeyReturn = 0x0D;
constexpr char32_t kReplacement = 0xFFFD;

// No terminal sends a longer key sequence; anything longer is taken as one
// key at this length rather than held back without end.
constexpr std::size_t kLongestSequence = 32;

InputRecord KeyPress(std::uint16_t virtualKey, char16_t character) {
  InputRecord record;
  record.kind = InputKind::kKey;
  record.keyDown = true;
  record.virtualKey = virtualKey;
  record.character = character;
  return record;
}

void AppendCharacter(char32_t c, std::vector<InputRecord>& records) {
  if (c >= 0x10000) {
    // The console delivers a character beyond the BMP as its two halves,
    // one record each.
    c -= 0x10000;
    records.push_back(KeyPress(0, static_cast<char16_t>(0xD800 + (c >> 10))));
    records.push_back(KeyPress(0, static_cast<char16_t>(0xDC00 + (c & 0x3FF))));
  } else {
    records.push_back(KeyPress(0, static_cast<char16_t>(c)));
  }
}

// The length of the key sequence at the front of `bytes`, which begins with
// ESC "[" (CSI) or ESC "O" (SS3); 0 when `bytes` ends inside it. Both follow
// one grammar: parameter and intermediate bytes (0x20..0x3F), then one final
// byte (0x40..0x7E). A byte outside that grammar ends the sequence before
// itself, so a garbled sequence never swallows the keys after it.
std::size_t SequenceLength(std::string_view bytes) {
  std::size_t i = 2;
  // The Linux console sends F1 to F5 as ESC [ [ A to ESC [ [ E, where the
  // second "[" would otherwise already end the sequence.
  if (bytes[1] == '[' && bytes.size() > 2 && bytes[2] == '[') {
    return bytes.size() > 3 ? 4 : 0;
  }
  for (; i < bytes.size() && i < kLongestSequence; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x40 && c <= 0x7E) return i + 1;
    if (c < 0x20 || c > 0x3F) return i;
  }
  return i >= kLongestSequence ? i : 0;
}

}  // namespace

int DecodeUtf8Character(std::string_view bytes, char32_t& character) {
  if (bytes.empty()) return 0;
  const unsigned char lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) {
    character = lead;
    return 1;
  }
  // The allowed range of the second byte narrows for E0, ED, F0 and F4 so
  // that overlong forms, surrogates and values above U+10FFFF are refused.
  std::size_t trail;
  unsigned char low = 0x80, high = 0xBF;
  char32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1; c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2; c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3; c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (std::size_t k = 1; k <= trail; ++k) {
    if (k >= bytes.size()) return 0;
    const unsigned char b = static_cast<unsigned char>(bytes[k]);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return -1;
    c = (c << 6) | (b & 0x3F);
  }
  character = c;
  return static_cast<int>(trail + 1);
}

void DecodeTerminalKeys(std::string& bytes, bool settled, TerminalCharDecoder decodeChar,
                        std::vector<InputRecord>& records) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::string_view rest = std::string_view(bytes).substr(pos);
    const unsigned char first = static_cast<unsigned char>(rest[0]);
    if (first == kEscByte) {
      if (rest.size() == 1) {
        // A lone ESC at the end: the Esc key, unless the rest of a sequence
        // is still on its way.
        if (!settled) break;
        records.push_back(KeyPress(kVirtualKeyEscape, u'\x1B'));
        pos += 1;
      } else if (rest[1] == '[' || rest[1] == 'O') {
        std::size_t length = SequenceLength(rest);
        if (length == 0) {
          if (!settled) break;
          length = rest.size();
        }
        records.push_back(KeyPress(0, 0));
        pos += length;
      } else {
        records.push_back(KeyPress(kVirtualKeyEscape, u'\x1B'));
        pos += 1;
      }
      continue;
    }
    if (first == '\r' || first == '\n') {
      records.push_back(KeyPress(kVirtualKeyReturn, u'\r'));
      pos += 1;
      continue;
    }
    char32_t c = 0;
    int length = decodeChar(rest, c);
    if (length == 0) {
      if (!settled) break;
      length = static_cast<int>(rest.size());
      c = kReplacement;
    } else if (length < 0) {
      length = 1;
      c = kReplacement;
    }
    AppendCharacter(c, records);
    pos += static_cast<std::size_t>(length);
  }
  bytes.erase(0, pos);
}

bool TakeCursorReport(std::string& bytes, std::size_t from, int& row, int& column) {
  for (std::size_t start = bytes.find('\x1B', from); start != std::string::npos;
       start = bytes.find('\x1B', start + 1)) {
    std::size_t i = start + 1;
    if (i >= bytes.size() || bytes[i] != '[') continue;
    int numbers[2] = {0, 0};
    bool ok = true;
    for (int n = 0; n < 2 && ok; ++n) {
      ++i;
      const std::size_t digitsFrom = i;
      while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - digitsFrom < 5) {
        numbers[n] = numbers[n] * 10 + (bytes[i] - '0');
        ++i;
      }
      ok = i > digitsFrom && i < bytes.size() && bytes[i] == (n == 0 ? ';' : 'R');
    }
    if (!ok) continue;
    row = numbers[0];
    column = numbers[1];
    bytes.erase(start, i + 1 - start);
    return true;
  }
  return false;
}

}  // namespace platform
