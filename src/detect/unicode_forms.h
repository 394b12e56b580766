// UTF-16 and UTF-32 content: the form of a Unicode file (its mark names the
// byte order, its content whether it is whole) and of a Text file that holds
// NUL bytes because it is UTF-16 or UTF-32 without a mark. Internal to
// detect/; pure logic over bytes fed in pieces, in order.
//
// Decoding strictly: a unit of UTF-16 from D800 to DBFF must be followed by
// one from DC00 to DFFF and such a unit must follow one, UTF-32 holds no
// value above 10FFFF nor from D800 to DFFF, and the content is whole units.
//
// Without a mark a form must also explain the NUL bytes as text (the
// forms of TUnmarkedForms). The NUL bytes choose the byte order of each unit
// size: the one that puts more of them into the most significant byte of
// its units (UTF-16 LE puts the NUL bytes of Latin letters at odd offsets);
// equal counts choose none. The content is that form when it then decodes
// strictly in that order and holds no U+0000 and no C0 control but tab,
// line feed, vertical tab, form feed and carriage return (which text never
// holds, and which short integers and other binary data are full of), and
// when only one unit size does so.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "detect/file_facts.h"

// Decodes one form, keeping the first fault.
class TUnicodeDecoder {
 public:
  // `asText`: also refuse U+0000 and the C0 controls that text never holds.
  TUnicodeDecoder(TUnicodeForm form, bool asText);

  // The next `size` bytes of the content.
  void Feed(const std::uint8_t* data, std::size_t size);
  // No more content: a high surrogate left open and a partial unit are
  // faults.
  void Finish();

  TUnicodeForm form() const { return form_; }
  bool failed() const { return fault_.has_value(); }
  // The offset of the first fault: the first unit of a surrogate without its
  // partner, a unit not allowed, or the first byte of a partial last unit.
  std::optional<std::uint64_t> fault() const { return fault_; }

 private:
  void Unit(std::uint32_t value, std::uint64_t at);

  TUnicodeForm form_;
  bool asText_;
  std::size_t unitSize_;
  std::uint64_t offset_ = 0;  // of the next byte fed
  std::uint8_t partial_[4] = {};
  std::size_t partialSize_ = 0;
  std::optional<std::uint64_t> openHigh_;  // a high surrogate that waits for its partner
  std::optional<std::uint64_t> fault_;
};

// The form of content without a mark that holds NUL bytes: all four forms
// decoded at once, with the NUL bytes counted by their place in a unit.
class TUnmarkedForms {
 public:
  TUnmarkedForms();
  void Feed(const std::uint8_t* data, std::size_t size);
  // True once no form can fit any more: the rest need not be read.
  bool AllFailed() const;
  // The form after the whole content was fed (Finish is called here).
  TUnicodeForm Finish();

 private:
  std::array<TUnicodeDecoder, 4> decoders_;
  std::array<std::uint64_t, 4> nulByPlace_{};  // NUL bytes by offset % 4
  std::uint64_t offset_ = 0;
};

// The form of a Unicode file with the mark that decided it (`startsUtf32Le`:
// it begins FF FE 00 00). Feed the whole content from its first byte.
class TMarkedForm {
 public:
  TMarkedForm(ByteOrderMark mark, bool startsUtf32Le);
  void Feed(const std::uint8_t* data, std::size_t size);
  // The form, and where it does not decode, the first fault.
  TUnicodeForm Finish(std::optional<std::uint64_t>& firstInvalid);

 private:
  TUnicodeDecoder utf16_;
  std::optional<TUnicodeDecoder> utf32_;
};
