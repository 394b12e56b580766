// The code page of 8-bit text: which single-byte code page a file that is
// not UTF-8 is written in, named only when its bytes prove it.
//
// A wrong name is worse than none: a converter that trusts it turns text
// into other text. So the guess abstains (kUnknown) whenever the code pages
// that remain possible would decode the content differently and none of
// them is clearly likelier.
//
// Pure logic over bytes; no I/O. Nothing here fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class TCodePage : std::uint8_t {
  kUnknown,
  kWindows1252,
  kIso8859_15,
  kIbm850,
  kIbm437,
  kMacintosh,
  kWindows1250,
  kIso8859_2,
  kWindows1251,
  kKoi8R,
  kIbm866,
};

// The name a user and the JSON output know it by ("windows-1252"); null for
// kUnknown.
const char* CodePageName(TCodePage page);

// The code page of that name (ASCII letters in either case); kUnknown for
// any other text.
TCodePage CodePageByName(std::u16string_view name);

// The code page of 8-bit text, judged from `size` bytes from its start (at
// most the first MiB beyond the byte that made it 8-bit); kUnknown where
// the bytes do not prove one.
TCodePage GuessCodePage(const std::uint8_t* data, std::size_t size);
