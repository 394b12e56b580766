// Lossless conversion between UTF-16 and the bytes of a POSIX file name.
//
// A POSIX name is any byte string. Valid UTF-8 decodes as usual; every byte
// that is not part of a well-formed sequence (by the strict rules: no
// overlongs, no encoded surrogates, nothing above U+10FFFF) becomes the lone
// low surrogate U+DC00 + byte, which can never come out of valid UTF-8.
// Encoding turns exactly those surrogates back into their bytes, so
// Encode(Decode(b)) == b for every byte string b.
//
// Other lone surrogates (which no decoded name holds) encode as "?".
#pragma once

#include <string>
#include <string_view>

std::u16string DecodeLosslessUtf8(std::string_view bytes);
std::string EncodeLosslessUtf8(std::u16string_view text);
// The same, appended to `out`.
void AppendLosslessUtf8(std::string& out, std::u16string_view text);

// True for a code unit that stands for one raw byte of a name.
constexpr bool IsEscapedByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }
