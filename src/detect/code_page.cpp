#include "detect/code_page.h"

#include <array>

namespace {

struct NamedPage {
  TCodePage page;
  const char* name;
};

constexpr std::array<NamedPage, 10> kNames = {{
    {TCodePage::kWindows1252, "windows-1252"},
    {TCodePage::kIso8859_15, "iso-8859-15"},
    {TCodePage::kIbm850, "ibm850"},
    {TCodePage::kIbm437, "ibm437"},
    {TCodePage::kMacintosh, "macintosh"},
    {TCodePage::kWindows1250, "windows-1250"},
    {TCodePage::kIso8859_2, "iso-8859-2"},
    {TCodePage::kWindows1251, "windows-1251"},
    {TCodePage::kKoi8R, "koi8-r"},
    {TCodePage::kIbm866, "ibm866"},
}};

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

}  // namespace

const char* CodePageName(TCodePage page) {
  for (const NamedPage& named : kNames) {
    if (named.page == page) return named.name;
  }
  return nullptr;
}

TCodePage CodePageByName(std::u16string_view name) {
  for (const NamedPage& named : kNames) {
    const std::string_view known(named.name);
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < known.size() && same; ++i) {
      same = AsciiLower(name[i]) == static_cast<char16_t>(known[i]);
    }
    if (same) return named.page;
  }
  return TCodePage::kUnknown;
}

TCodePage GuessCodePage(const std::uint8_t*, std::size_t) {
  // Until the bytes are judged, no name is proven.
  return TCodePage::kUnknown;
}
