// Text as the system sees it: upper-casing by the user's locale, and the
// bytes of console and result log text in a code page.
//
// Error contract: none of these fail for any text. A character a code page
// cannot hold is written as "?"; memory that runs out while the locale is
// loaded raises std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Upper-cases every UTF-16 code unit by the user's locale (CharUpperBuffW on
// Windows, the locale's towupper on POSIX). Code units without a single
// upper-case form stay as they are.
std::u16string UpperCase(std::u16string_view text);

// The code page of console and result log text: the system ANSI code page
// (GetACP) on Windows; on POSIX the locale's codeset, the C locale counting as
// UTF-8 (65001).
std::uint32_t AnsiCodePage();
inline constexpr std::uint32_t kUtf8CodePage = 65001;

// Converts text to the bytes of a code page. A character the code page cannot
// hold is written as "?", never as a look-alike that the code page holds
// (Windows' best fit would write a fullwidth "\" as "\"). On POSIX with a
// UTF-8 code page a lone surrogate U+DC80..U+DCFF that stands for a raw byte
// of a file name becomes that byte.
std::string EncodeText(std::u16string_view text, std::uint32_t codePage);
// The same, appended to `out`.
void AppendText(std::string& out, std::u16string_view text, std::uint32_t codePage);

// Names read as bytes from a file (a list of paths): on POSIX the bytes
// themselves, losslessly (lossless_utf8.h); on Windows well-formed UTF-8 as
// such, anything else in the ANSI code page.
std::u16string DecodeNames(std::string_view bytes);

}  // namespace platform
