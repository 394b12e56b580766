// Small helpers on UTF-16 text used across modules.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Removes leading and trailing code units up to and including U+0020 (blanks
// and control characters), and nothing else.
std::u16string Trim(std::u16string_view text);

// Fills the "%s" placeholders of `format` from left to right. Missing values
// leave the rest of the placeholders empty; extra values are ignored.
std::u16string FormatText(std::u16string_view format,
                          std::initializer_list<std::u16string_view> values);

// Widens plain ASCII text (for numbers and other generated ASCII).
std::u16string FromAscii(std::string_view text);

// The decimal digits of a non-negative count with a "." between groups of
// three, counted from the right: 1234567 gives 1.234.567.
std::u16string GroupThousands(std::int32_t count);

inline bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Appends the UTF-8 bytes of one code point. A lone surrogate is written as
// if it were a code point of its own (as WTF-8 does); callers that must not
// keep one decide before.
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// UTF-8 of text that may hold lone surrogates (a name that is no valid
// Unicode): each of them becomes U+FFFD, so that the result is valid UTF-8
// that a reader of a report can take, at the price of the exact name.
std::string LossyUtf8(std::u16string_view text);
