/*
 * Tests bytes against UTF-16 and UTF-32 by decoding them strictly as they arrive. Feed joins units
 * split between pieces and hands each one to Unit, which carries an open high surrogate over to
 * the next. The first fault sticks and ends decoding; Finish adds the faults only the end can
 * show, so a verdict must wait for it. Without a mark four decoders run side by side and the NUL
 * counts choose among them; with one, UTF-16 is decoded and, where possible, UTF-32 LE too.
 */
#include "detect/unicode_forms.h"

#include <algorithm>

namespace {

// The order matters: TUnmarkedForms::Finish computes an index into it, UTF-16 before UTF-32 and
// little before big endian.
constexpr std::array<TUnicodeForm, 4> kForms = {TUnicodeForm::kUtf16Le, TUnicodeForm::kUtf16Be,
                                                TUnicodeForm::kUtf32Le, TUnicodeForm::kUtf32Be};

bool IsUtf32(TUnicodeForm form) {
  return form == TUnicodeForm::kUtf32Le || form == TUnicodeForm::kUtf32Be;
}

bool IsLittleEndian(TUnicodeForm form) {
  return form == TUnicodeForm::kUtf16Le || form == TUnicodeForm::kUtf32Le;
}

// The C0 controls that plain text holds: tab, line feed, vertical tab, form
// feed, carriage return.
bool IsTextControl(std::uint32_t value) { return value >= 0x09 && value <= 0x0D; }

}  // namespace

TUnicodeDecoder::TUnicodeDecoder(TUnicodeForm form, bool asText)
    : form_(form), asText_(asText), unitSize_(IsUtf32(form) ? 4 : 2) {}

void TUnicodeDecoder::Feed(const std::uint8_t* data, std::size_t size) {
  const auto valueAt = [this](const std::uint8_t* unit) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < unitSize_; ++k) {
      value = value << 8 | unit[IsLittleEndian(form_) ? unitSize_ - 1 - k : k];
    }
    return value;
  };
  // A unit that the last piece cut, then whole units, then what is left.
  std::size_t i = 0;
  if (partialSize_ > 0 && !fault_) {
    // A piece may be too short to complete the unit: with 1 of 4 bytes held and 2 fed, 3 are held
    // and the loop below finds nothing left.
    i = std::min(unitSize_ - partialSize_, size);
    std::copy(data, data + i, partial_ + partialSize_);
    partialSize_ += i;
    if (partialSize_ == unitSize_) {
      partialSize_ = 0;
      // The unit began in an earlier piece: with 3 of 4 bytes held and offset_ at 7, i is 1 and
      // the unit stands at 4.
      Unit(valueAt(partial_), offset_ + i - unitSize_);
    }
  }
  for (; size - i >= unitSize_ && !fault_; i += unitSize_) Unit(valueAt(data + i), offset_ + i);
  if (i < size && !fault_) {
    std::copy(data + i, data + size, partial_ + partialSize_);
    partialSize_ += size - i;
  }
  offset_ += size;
}

void TUnicodeDecoder::Unit(std::uint32_t value, std::uint64_t at) {
  const bool high = value >= 0xD800 && value <= 0xDBFF;
  const bool low = value >= 0xDC00 && value <= 0xDFFF;
  if (IsUtf32(form_)) {
    if (value > 0x10FFFF || high || low) fault_ = at;
  } else if (openHigh_) {
    if (low) {
      openHigh_.reset();
      return;
    }
    // The fault is the high surrogate's own offset, not that of the unit that failed to complete
    // it.
    fault_ = openHigh_;
    return;
  } else if (high) {
    openHigh_ = at;
    return;
  } else if (low) {
    fault_ = at;
  }
  if (!fault_ && asText_ && value < 0x20 && !IsTextControl(value)) fault_ = at;
}

void TUnicodeDecoder::Finish() {
  if (fault_) return;
  // Both can be pending; the surrogate stands before the partial unit, so it is the first fault.
  if (openHigh_) {
    fault_ = openHigh_;
  } else if (partialSize_ > 0) {
    fault_ = offset_ - partialSize_;
  }
}

TUnmarkedForms::TUnmarkedForms()
    : decoders_{TUnicodeDecoder(kForms[0], true), TUnicodeDecoder(kForms[1], true),
                TUnicodeDecoder(kForms[2], true), TUnicodeDecoder(kForms[3], true)} {}

void TUnmarkedForms::Feed(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) nulByPlace_[(offset_ + i) % 4] += data[i] == 0;
  offset_ += size;
  for (TUnicodeDecoder& decoder : decoders_) {
    if (!decoder.failed()) decoder.Feed(data, size);
  }
}

bool TUnmarkedForms::AllFailed() const {
  for (const TUnicodeDecoder& decoder : decoders_) {
    if (!decoder.failed()) return false;
  }
  return true;
}

TUnicodeForm TUnmarkedForms::Finish() {
  // For each unit size, the byte order by the NUL bytes in the most
  // significant byte of its units, then whether it decodes.
  const std::uint64_t utf16[2] = {nulByPlace_[1] + nulByPlace_[3], nulByPlace_[0] + nulByPlace_[2]};
  const std::uint64_t utf32[2] = {nulByPlace_[3], nulByPlace_[0]};
  TUnicodeForm found = TUnicodeForm::kNone;
  int fitting = 0;
  for (int size = 0; size < 2; ++size) {
    const std::uint64_t* highNul = size == 0 ? utf16 : utf32;
    if (highNul[0] == highNul[1]) continue;
    const std::size_t k = 2 * size + (highNul[0] > highNul[1] ? 0 : 1);
    decoders_[k].Finish();
    if (decoders_[k].failed()) continue;
    found = kForms[k];
    ++fitting;
  }
  // The bytes 09 00 0A 00 fit both as two UTF-16 LE controls and as the UTF-32 LE value A0009, so
  // they give kNone.
  return fitting == 1 ? found : TUnicodeForm::kNone;
}

TMarkedForm::TMarkedForm(ByteOrderMark mark, bool startsUtf32Le)
    : utf16_(mark == ByteOrderMark::kUtf16BigEndian ? TUnicodeForm::kUtf16Be
                                                      : TUnicodeForm::kUtf16Le,
             false) {
  if (startsUtf32Le) utf32_.emplace(TUnicodeForm::kUtf32Le, false);
}

void TMarkedForm::Feed(const std::uint8_t* data, std::size_t size) {
  utf16_.Feed(data, size);
  if (utf32_ && !utf32_->failed()) utf32_->Feed(data, size);
}

TUnicodeForm TMarkedForm::Finish(std::optional<std::uint64_t>& firstInvalid) {
  utf16_.Finish();
  if (utf32_) {
    utf32_->Finish();
    // FF FE 00 00 is also a UTF-16 LE mark followed by U+0000, so UTF-32 wins only if it decodes
    // to the end.
    if (!utf32_->failed()) {
      firstInvalid.reset();
      return TUnicodeForm::kUtf32Le;
    }
  }
  firstInvalid = utf16_.fault();
  return utf16_.form();
}
