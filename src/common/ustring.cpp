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
