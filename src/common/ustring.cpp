#include "common/ustring.h"

#include <algorithm>


std::u16string Trim(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] <= u' ') ++begin;
  while (end > begin && text[end - 1] <= u' ') --end;
  return std::u16string(text.substr(begin, end - begin));
}

std::u16string FormatText(std::u16string_view format,
                          std::initializer_list<std::u16string_view> values) {
  // Sized exactly: result lines are kept by the hundred thousand, and spare
  // capacity would be kept with each of them.
  std::size_t size = format.size();
  for (std::u16string_view value : values) size += value.size();
  std::u16string out;
  out.reserve(size);
  auto next = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's') {
      if (next != values.end()) out.append(*next++);
      ++i;
    } else {
      out.push_back(format[i]);
    }
  }
  return out;
}

std::u16string FromAscii(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}

std::u16string GroupThousands(std::int32_t count) {
  std::u16string s = FromAscii(std::to_string(count));
  const std::size_t dots = (s.size() - 1) / 3;
  for (std::size_t i = 1; i <= dots; ++i) {
    // The i-th dot from the right has 3i digits and the i - 1 dots already
    // put in after it: 4i - 1 code units from the end.
    s.insert(s.size() - 4 * i + 1, 1, u'.');
  }
  return s;
}

std::string LossyUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}
