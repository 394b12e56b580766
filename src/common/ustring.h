// Small helpers on UTF-16 text used across modules.
#pragma once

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
