#include "app/excludes.h"

#include "platform/directory.h"

bool IsValidExclude(const std::u16string& value) {
  return !value.empty() && value.find_first_of(u"\\/") == std::u16string::npos;
}

bool IsExcluded(const std::vector<std::u16string>& excludes, const std::u16string& name) {
  // "." and ".." in a list entry's path are steps, not names: "/I:.*" must
  // not pass over every entry that find prints as "./a.txt".
  if (name == u"." || name == u"..") return false;
  for (const std::u16string& mask : excludes) {
    if (platform::NameMatchesMask(name, mask)) return true;
  }
  return false;
}

std::u16string ExcludesText(const std::vector<std::u16string>& excludes) {
  std::u16string text;
  for (const std::u16string& mask : excludes) {
    if (!text.empty()) text += u" | ";
    text += mask;
  }
  return text;
}
