#include "platform/lossless_utf8.h"

#include "common/ustring.h"

namespace {

// Length of the well-formed sequence at bytes[i], or 0 when the byte there
// does not begin one. These are the strict rules of UTF-8 (RFC 3629): unlike
// the classification of file contents, encoded surrogates are refused here,
// because they are the very code units that carry escaped bytes.
std::size_t WellFormedLength(std::string_view b, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(b[k]); };
  const unsigned char c = at(i);
  if (c < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c == 0xE0) {
    need = 2; lo = 0xA0;
  } else if (c == 0xED) {
    need = 2; hi = 0x9F;
  } else if (c >= 0xE1 && c <= 0xEF) {
    need = 2;
  } else if (c == 0xF0) {
    need = 3; lo = 0x90;
  } else if (c >= 0xF1 && c <= 0xF3) {
    need = 3;
  } else if (c == 0xF4) {
    need = 3; hi = 0x8F;
  } else {
    return 0;
  }
  if (i + need >= b.size()) return 0;  // cut off by the end
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (std::size_t k = 2; k <= need; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return need + 1;
}

}  // namespace

std::u16string DecodeLosslessUtf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t len = WellFormedLength(bytes, i);
    const auto at = [&](std::size_t k) {
      return static_cast<char32_t>(static_cast<unsigned char>(bytes[k]));
    };
    if (len == 0) {
      out.push_back(static_cast<char16_t>(0xDC00 + at(i)));
      ++i;
      continue;
    }
    char32_t cp;
    switch (len) {
      case 1: cp = at(i); break;
      case 2: cp = ((at(i) & 0x1F) << 6) | (at(i + 1) & 0x3F); break;
      case 3:
        cp = ((at(i) & 0x0F) << 12) | ((at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F);
        break;
      default:
        cp = ((at(i) & 0x07) << 18) | ((at(i + 1) & 0x3F) << 12) |
             ((at(i + 2) & 0x3F) << 6) | (at(i + 3) & 0x3F);
        break;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string EncodeLosslessUtf8(std::u16string_view text) {
  std::string out;
  AppendLosslessUtf8(out, text);
  return out;
}

void AppendLosslessUtf8(std::string& out, std::u16string_view text) {
  // Names and result lines are ASCII for the most part, and every file
  // checked takes a few of them: the ASCII front goes over in one step.
  std::size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
  const std::size_t start = out.size();
  out.resize(start + ascii);
  char* to = out.data() + start;
  for (std::size_t i = 0; i < ascii; ++i) to[i] = static_cast<char>(text[i]);
  if (ascii == text.size()) return;
  out.reserve(out.size() + (text.size() - ascii) * 3);
  for (std::size_t i = ascii; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (IsEscapedByte(text[i])) {
      out.push_back(static_cast<char>(cp - 0xDC00));
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      out.push_back('?');
      continue;
    }
    AppendUtf8(out, cp);
  }
}
