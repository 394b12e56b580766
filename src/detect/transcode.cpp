/*
 * Converts text of a declared form to UTF-8, and checks such a result by decoding source and
 * result side by side and comparing their characters. Both tasks use the same strict decoder,
 * which must be started before the first character is taken, as that checks and passes the mark.
 * Nothing is replaced or left out: the first fault ends the work and is returned with an offset in
 * the source.
 */
#include "detect/transcode.h"

#include "common/ustring.h"

namespace {

constexpr char32_t kLastCharacter = 0x10FFFF;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The byte-order mark of each form, as it stands at the start of a file.
std::string_view MarkOf(TTextForm form) {
  switch (form) {
    case TTextForm::kUtf8: return std::string_view("\xEF\xBB\xBF", 3);
    case TTextForm::kUtf16Le: return std::string_view("\xFF\xFE", 2);
    case TTextForm::kUtf16Be: return std::string_view("\xFE\xFF", 2);
    // The explicit length matters here: the mark holds NUL bytes, at which a plain C string would
    // end.
    case TTextForm::kUtf32Le: return std::string_view("\xFF\xFE\x00\x00", 4);
    case TTextForm::kUtf32Be: return std::string_view("\x00\x00\xFE\xFF", 4);
    // The empty view makes Start report a missing mark for a single-byte source that claims to
    // have one.
    case TTextForm::kSingleByte: break;
  }
  return std::string_view();
}

// Reads the characters of a source one after the other, strictly.
class Decoder {
 public:
  Decoder(std::string_view bytes, const TSourceEncoding& encoding)
      : bytes_(bytes), encoding_(encoding) {}

  // Checks and passes the mark, where the source has one.
  TTranscodeResult Start() {
    if (!encoding_.mark) return {};
    const std::string_view mark = MarkOf(encoding_.form);
    // substr stops at the end of the bytes, so a source shorter than the mark compares unequal and
    // is not read past its end.
    if (mark.empty() || bytes_.substr(0, mark.size()) != mark) {
      return {TTranscodeFault::kMissingMark, 0};
    }
    at_ = mark.size();
    return {};
  }

  // To be asked before each Next: the UTF-8 and single-byte readers take the byte at at_ without
  // checking that there is one. Equality is enough, as at_ moves only over bytes known to exist.
  bool AtEnd() const { return at_ == bytes_.size(); }
  std::uint64_t Offset() const { return at_; }

  // The next character; false, with the fault, where the bytes make none.
  bool Next(char32_t& c, TTranscodeResult& fault) {
    switch (encoding_.form) {
      case TTextForm::kUtf8: return NextUtf8(c, fault);
      case TTextForm::kUtf16Le:
      case TTextForm::kUtf16Be: return NextUtf16(c, fault);
      case TTextForm::kUtf32Le:
      case TTextForm::kUtf32Be: return NextUtf32(c, fault);
      case TTextForm::kSingleByte: return NextSingleByte(c, fault);
    }
    return false;
  }

 private:
  std::uint8_t Byte(std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }

  bool Fail(TTranscodeFault kind, TTranscodeResult& fault) const {
    // at_ advances only once a whole character has been accepted, so it still names the first byte
    // of the failing one.
    fault = {kind, at_};
    return false;
  }

  // The table of well-formed UTF-8 sequences: the lead byte fixes the length
  // and the range of the second byte (which rules out overlong forms,
  // surrogates and values beyond U+10FFFF); further bytes are 80..BF.
  bool NextUtf8(char32_t& c, TTranscodeResult& fault) {
    const std::uint8_t lead = Byte(at_);
    if (lead < 0x80) {
      c = lead;
      ++at_;
      return true;
    }
    int length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // Leads 80 to C1 and F5 to FF: continuation bytes, leads of overlong pairs, and values too
      // large for Unicode.
      return Fail(TTranscodeFault::kInvalidUtf8, fault);
    }
    // A sequence cut off by the end of the source counts as invalid UTF-8, not as kTruncated.
    // Subtracting from the size cannot wrap, since at_ never exceeds it.
    if (bytes_.size() - at_ < static_cast<std::size_t>(length)) {
      return Fail(TTranscodeFault::kInvalidUtf8, fault);
    }
    const std::uint8_t second = Byte(at_ + 1);
    if (second < low || second > high) return Fail(TTranscodeFault::kInvalidUtf8, fault);
    // The mask keeps the lead's payload bits. For E2 82 AC the length is 3 and the mask 0x0F, so
    // value runs 0x2, 0x82, 0x20AC.
    char32_t value = lead & (0x7F >> length);
    value = value << 6 | (second & 0x3F);
    for (int i = 2; i < length; ++i) {
      const std::uint8_t next = Byte(at_ + static_cast<std::size_t>(i));
      if (next < 0x80 || next > 0xBF) return Fail(TTranscodeFault::kInvalidUtf8, fault);
      value = value << 6 | (next & 0x3F);
    }
    c = value;
    at_ += static_cast<std::size_t>(length);
    return true;
  }

  char32_t Unit16(std::size_t i) const {
    // Reads two bytes unchecked; the caller makes sure that both exist.
    return encoding_.form == TTextForm::kUtf16Le ? Byte(i) | Byte(i + 1) << 8
                                                 : Byte(i) << 8 | Byte(i + 1);
  }

  bool NextUtf16(char32_t& c, TTranscodeResult& fault) {
    if (bytes_.size() - at_ < 2) return Fail(TTranscodeFault::kTruncated, fault);
    const char32_t unit = Unit16(at_);
    if (unit < 0xD800 || unit > 0xDFFF) {
      c = unit;
      at_ += 2;
      return true;
    }
    // Either a low half comes first, or a high half has fewer than two bytes after it. A high half
    // followed by one odd byte is therefore reported as unpaired, not as truncated.
    if (unit > 0xDBFF || bytes_.size() - at_ < 4) {
      return Fail(TTranscodeFault::kUnpairedSurrogate, fault);
    }
    const char32_t low = Unit16(at_ + 2);
    if (low < 0xDC00 || low > 0xDFFF) return Fail(TTranscodeFault::kUnpairedSurrogate, fault);
    // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    c = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    at_ += 4;
    return true;
  }

  bool NextUtf32(char32_t& c, TTranscodeResult& fault) {
    if (bytes_.size() - at_ < 4) return Fail(TTranscodeFault::kTruncated, fault);
    // Widened to char32_t before shifting, so that a top byte of 0x80 or above does not shift into
    // the sign bit of an int.
    const char32_t b0 = Byte(at_), b1 = Byte(at_ + 1), b2 = Byte(at_ + 2), b3 = Byte(at_ + 3);
    const char32_t value = encoding_.form == TTextForm::kUtf32Le
                               ? b0 | b1 << 8 | b2 << 16 | b3 << 24
                               : b0 << 24 | b1 << 16 | b2 << 8 | b3;
    if (value > kLastCharacter || IsSurrogate(value)) {
      return Fail(TTranscodeFault::kNoCharacter, fault);
    }
    c = value;
    at_ += 4;
    return true;
  }

  bool NextSingleByte(char32_t& c, TTranscodeResult& fault) {
    const std::uint8_t byte = Byte(at_);
    if (byte < 0x80) {
      c = byte;
    } else {
      // Without a table the value is all ones, which lies above kLastCharacter, so every byte from
      // 0x80 on is undefined. A table marks a single undefined byte the same way, by an entry
      // above that limit.
      c = encoding_.upperHalf == nullptr ? ~char32_t{0} : encoding_.upperHalf[byte - 0x80];
      if (c > kLastCharacter) return Fail(TTranscodeFault::kUndefinedByte, fault);
    }
    ++at_;
    return true;
  }

  std::string_view bytes_;
  // Held by reference: the encoding must outlive the decoder, as must the memory behind bytes_.
  const TSourceEncoding& encoding_;
  std::size_t at_ = 0;
};

const TSourceEncoding kUtf8{TTextForm::kUtf8, false, nullptr};
const TSourceEncoding kUtf8WithMark{TTextForm::kUtf8, true, nullptr};

}  // namespace

// After a fault utf8 still holds the mark, if asked for, and the characters before the fault, so
// the result must be looked at before the text is used. The source must not be a view of utf8,
// which is cleared first.
TTranscodeResult TranscodeToUtf8(std::string_view source, const TSourceEncoding& encoding,
                                 bool mark, std::string& utf8) {
  utf8.clear();
  // Most text grows little; what grows more is appended in steps.
  utf8.reserve(source.size() + source.size() / 8 + 3);
  // Depends only on what the caller wants written; a mark in the source is passed by Start and not
  // copied.
  if (mark) utf8 = MarkOf(TTextForm::kUtf8);
  Decoder decoder(source, encoding);
  TTranscodeResult result = decoder.Start();
  char32_t c = 0;
  while (result.ok() && !decoder.AtEnd() && decoder.Next(c, result)) AppendUtf8(utf8, c);
  return result;
}

// A fault in the source is returned as it is, while anything wrong in the UTF-8 becomes kMismatch
// at the source character it should match.
TTranscodeResult VerifyTranscoded(std::string_view source, const TSourceEncoding& encoding,
                                  std::string_view utf8, bool mark) {
  Decoder old(source, encoding);
  Decoder made(utf8, mark ? kUtf8WithMark : kUtf8);
  TTranscodeResult result = old.Start();
  if (!result.ok()) return result;
  if (!made.Start().ok()) return {TTranscodeFault::kMismatch, 0};
  TTranscodeResult ignored;
  for (;;) {
    if (old.AtEnd() || made.AtEnd()) {
      if (old.AtEnd() && made.AtEnd()) return {};
      // One side has characters left. If the source ended first, the offset is its length.
      return {TTranscodeFault::kMismatch, old.Offset()};
    }
    // Taken before Next moves on, so that a mismatch names the start of the differing character.
    const std::uint64_t at = old.Offset();
    char32_t expected = 0, found = 0;
    if (!old.Next(expected, result)) return result;
    // The fault in the made text is dropped because its offset counts bytes of the UTF-8, not of
    // the source.
    if (!made.Next(found, ignored) || found != expected) return {TTranscodeFault::kMismatch, at};
  }
}
