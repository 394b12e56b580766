// The code page of 8-bit text: which single-byte code page a file that is
// not UTF-8 is written in, named only when its bytes prove it, and what each
// byte stands for in each of these pages.
//
// A wrong name is worse than none: a converter that trusts it turns text
// into other text. So the guess abstains (kUnknown) whenever the code pages
// that remain possible would decode the content differently and none of
// them is clearly likelier. A name is right when decoding with it gives the
// very text that the true page gives: where several pages decode every byte
// of a sample alike (windows-1252, iso-8859-15 and windows-1250 on German
// text, ibm850 and ibm437 on German letters), the guess names the most
// common of them, in the order of TCodePage; so ISO 8859-1 text is named
// windows-1252.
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

// What CodePageChar gives for a byte that a code page does not define.
constexpr char32_t kUndefinedChar = 0xFFFFFFFF;

// The character `byte` stands for in `page`. Bytes below 0x80 are ASCII in
// every page. kUndefinedChar where the page defines none: windows-1252 0x81
// 0x8D 0x8F 0x90 0x9D, windows-1250 0x81 0x83 0x88 0x90 0x98, windows-1251
// 0x98, and every byte above 0x7F of kUnknown. ISO 8859 pages give 0x80..0x9F
// to the C1 controls U+0080..U+009F.
char32_t CodePageChar(TCodePage page, std::uint8_t byte);

// The code page of 8-bit text, judged from `size` bytes from its start (at
// most the first MiB beyond the byte that made it 8-bit); kUnknown where
// the bytes do not prove one, and for a sample without a byte above 0x7F.
//
// Pages are ruled out by bytes they do not define or that text never holds
// (C1 controls in ISO 8859). Each page left is scored by what the text would
// hold in it: its letters beyond ASCII as the language they fit best has
// them, with the ASCII letters right beside each as that language's words
// have them, that language weighed by the pairs of ASCII letters and the
// common words of the sample; signs by how common they are in text; and,
// from the neighbours of each byte, what text rarely does: Latin and
// Cyrillic letters side by side, an upper-case letter inside a word, signs
// inside words, box drawing beside letters, a letter three times in a row.
// The best page is named only when its reading looks like text at all and
// leads every page that decodes the sample otherwise by a clear margin. One
// pass over the sample counts its bytes above 0x7F by their neighbours;
// everything after works on those counts, so the cost is linear in `size`
// and small. Safe to call from several threads at once.
TCodePage GuessCodePage(const std::uint8_t* data, std::size_t size);

// Builds the tables the guess works with (some 2 million instructions),
// which the first guess of the process would otherwise build while every
// other thread that guesses waits for them: a reader of a tree calls it as
// it starts.
void PrepareCodePageGuess();
