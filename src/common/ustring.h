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

// The text after the last character that ends a path's directory part: the
// path delimiter, and on Windows also ":".
std::u16string FileNamePart(std::u16string_view path);

// A name has an extension when the last of its characters ".", path
// delimiter (and ":" on Windows) is a "."; the extension runs from there to
// the end. Returns the position of that ".", or npos.
std::size_t ExtensionPosition(std::u16string_view name);

// Cuts the extension (if any) and appends `extension`.
std::u16string ReplaceExtension(std::u16string_view name,
                                std::u16string_view extension);
