// What the classification of one file finds besides its kind: the facts that
// the check mode, the JSON output and the reports for CI show. They are
// gathered only when a caller asks for them, so that a run without them
// reads and scans exactly as it would otherwise.
//
// With facts, a file is read further than its kind needs: Text to its end or
// to its first NUL byte, UTF-8 and UTF-8-BOM to their end, Unicode to its end.
// A fact that names a place in the text (a TTextPosition) comes with its line
// and column, which are counted only once the place is known, by reading the
// file again up to it. A file that fails while it is read for its facts is
// ckError, and its facts are empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "detect/byte_order_mark.h"
#include "detect/code_page.h"

// How a Text file is made, by the UTF-8 scan.
enum class TTextDetail : std::uint8_t {
  kNone,      // not Text
  kEmpty,     // no bytes at all
  kAscii,     // every byte below 0x80
  kEightBit,  // a byte that is not UTF-8: single-byte text of some code page
};

// UTF-16 or UTF-32 and the byte order, of a Unicode file by its mark and its
// content, or of a Text file that holds NUL bytes because it is one of these
// without a mark.
enum class TUnicodeForm : std::uint8_t {
  kNone,
  kUtf16Le,
  kUtf16Be,
  kUtf32Le,
  kUtf32Be,
};

// Characters that are valid UTF-8 and yet mark text as broken or deceptive.
enum class TSuspect : std::uint8_t {
  kReplacement,    // U+FFFD, what an earlier lossy conversion left of a character
  kC1Control,      // U+0080 to U+009F: Latin-1 or windows-1252 read as Latin-1 and written back
  kDoubleEncoded,  // UTF-8 read as windows-1252 (or Latin-1) and encoded again
  kBidiControl,    // U+202A to U+202E, U+2066 to U+2069: text that reads otherwise than its bytes
};
inline constexpr std::size_t kSuspectCount = 4;

// A place in the text.
struct TTextPosition {
  // 0-based, in bytes from the start of the file (a mark included).
  std::uint64_t offset = 0;
  // 1-based, counting LF.
  std::uint64_t line = 0;
  // 1-based: one more than the characters before it on its line, a tab
  // counting as one. Up to the first byte that is not UTF-8 (firstInvalid)
  // a character is a UTF-8 sequence; from there on, each byte is one, as in
  // a single-byte code page. A mark is no character.
  std::uint64_t column = 0;

  friend bool operator==(const TTextPosition& a, const TTextPosition& b) {
    return a.offset == b.offset && a.line == b.line && a.column == b.column;
  }
};

struct TFileFacts {
  // The size taken once before reading; empty when the file could not be
  // opened.
  std::optional<std::uint64_t> size;
  TTextDetail text = TTextDetail::kNone;
  // The mark that decided Unicode or UTF-8-BOM (FF FE 00 00 counts as the
  // UTF-16 little-endian one here; `form` tells them apart).
  ByteOrderMark bom = ByteOrderMark::kNone;
  // Text and UTF-8: the offset of the first byte 0x80 or above, if any.
  std::optional<std::uint64_t> firstNonAscii;
  // 8-bit Text: the offset where the UTF-8 scan stopped, the start of the
  // first sequence that is not well-formed. UTF-8-BOM: the same for the text
  // after the mark, whose kind stays UTF-8-BOM. Unicode: the first code unit
  // of a surrogate without its partner, or the odd last byte of UTF-16 (the
  // bytes after the last whole unit of UTF-32).
  std::optional<std::uint64_t> firstInvalid;
  // The line and column of firstInvalid (as in TTextPosition), for Text and
  // UTF-8-BOM; empty for Unicode, whose content is no 8-bit text.
  std::optional<std::uint64_t> line;
  std::optional<std::uint64_t> column;
  // Text and UTF-8-BOM: the byte at firstInvalid, which a report names.
  std::optional<std::uint8_t> invalidByte;
  // UTF-8: the place of firstNonAscii, where a check that allows no UTF-8
  // finds its first fault.
  std::optional<TTextPosition> firstNonAsciiAt;

  // Unicode: the form its mark and content name: UTF-16 by FF FE or FE FF;
  // UTF-32 LE where the mark is FF FE 00 00 and the whole file decodes as
  // UTF-32 LE. Text with a NUL byte: the form without a mark that the whole
  // file decodes as (unicode_forms.h says when); kNone where no
  // form does, which makes the file binary.
  TUnicodeForm form = TUnicodeForm::kNone;
  // Text, UTF-8 and UTF-8-BOM: the first NUL byte, searched in the whole
  // file. Text without a form, and UTF-8 of either kind, holding one is
  // binary.
  std::optional<TTextPosition> firstNul;
  // UTF-8 and UTF-8-BOM: the first encoded surrogate half (ED A0 80 to
  // ED BF BF), which the kind's table accepts and strict decoders refuse.
  std::optional<TTextPosition> firstSurrogate;
  // UTF-8 and UTF-8-BOM: the first character of each suspect kind, indexed
  // by TSuspect; where a double encoding begins, at its first byte (C3).
  // In a UTF-8-BOM file whose text breaks, only what comes before the break.
  std::array<std::optional<TTextPosition>, kSuspectCount> suspects{};
  // 8-bit Text without a NUL byte, whose first byte above 0x7F is not
  // UTF-8 (a text that begins in UTF-8 and breaks later mixes two
  // encodings, which no one page reads): the code page its bytes prove
  // (GuessCodePage, from the file's start up to 1 MiB beyond firstInvalid;
  // where firstInvalid lies beyond 1 MiB, the sample starts 1 MiB before
  // it); kUnknown where they prove none.
  TCodePage codePage = TCodePage::kUnknown;
};

// Text or UTF-8 of either kind that holds a NUL byte no form explains.
inline bool IsBinary(const TFileFacts& facts) {
  return facts.firstNul.has_value() && facts.form == TUnicodeForm::kNone;
}
