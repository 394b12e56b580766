// Text from one encoding into UTF-8 without losing a character: the source
// is decoded strictly, its characters are encoded as UTF-8, and the new
// bytes are decoded again and compared with the source, character by
// character.
//
// Strict means that nothing is guessed or mended: a sequence that is not
// well-formed UTF-8 (an overlong form, an encoded surrogate, a value beyond
// U+10FFFF), a UTF-16 surrogate without its partner, a last code unit cut
// short, a UTF-32 value that is no character, and a byte that the code page
// leaves undefined each stop the conversion, at the offset where they
// stand. Line ends, a final newline, a U+FEFF inside the text and every other
// character are carried over as they are; only a byte-order mark at the
// start of the source is no character and is dropped (or written anew).
//
// Pure logic over bytes in memory; no I/O. Nothing here fails except by
// its result (memory aside).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How the bytes of a source make characters.
enum class TTextForm : std::uint8_t {
  kUtf8,
  kUtf16Le,
  kUtf16Be,
  kUtf32Le,
  kUtf32Be,
  kSingleByte,  // one byte per character, by a code page's table
};

struct TSourceEncoding {
  TTextForm form = TTextForm::kUtf8;
  // The source begins with the form's byte-order mark, which is dropped.
  bool mark = false;
  // kSingleByte: the characters of the bytes 0x80 to 0xFF, in that order; a
  // value above U+10FFFF marks a byte the code page leaves undefined. Bytes
  // below 0x80 are ASCII.
  const char32_t* upperHalf = nullptr;
};

// What stopped a conversion; each with the offset in the source where it
// stands.
enum class TTranscodeFault : std::uint8_t {
  kNone,
  kMissingMark,        // the source lacks the mark it should begin with
  kInvalidUtf8,        // not well-formed UTF-8 (encoded surrogates and overlong forms too)
  kUnpairedSurrogate,  // UTF-16: a surrogate without its partner
  kTruncated,          // the last code unit is cut short (UTF-16 of odd length, UTF-32)
  kNoCharacter,        // UTF-32: a surrogate or a value beyond U+10FFFF
  kUndefinedByte,      // a byte the code page leaves undefined
  kMismatch,           // the new bytes do not decode to the source's characters
};

struct TTranscodeResult {
  TTranscodeFault fault = TTranscodeFault::kNone;
  std::uint64_t offset = 0;

  bool ok() const { return fault == TTranscodeFault::kNone; }
};

// Decodes `source` strictly and writes its characters to `utf8` as UTF-8,
// led by the mark EF BB BF when `mark`. On a fault `utf8` holds what came
// before it.
TTranscodeResult TranscodeToUtf8(std::string_view source, const TSourceEncoding& encoding,
                                 bool mark, std::string& utf8);

// Decodes `utf8` (led by the mark when `mark`) and `source` again, side by
// side, and compares them character by character; kMismatch (at the
// source's offset) where they part or one ends first. Independent of
// TranscodeToUtf8 beyond the source's decoder, so that a fault of the encoder
// cannot pass.
TTranscodeResult VerifyTranscoded(std::string_view source, const TSourceEncoding& encoding,
                                  std::string_view utf8, bool mark);
