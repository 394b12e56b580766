// Win32 implementation of the text operations of the platform layer.
#include <vector>

#include "platform/win32/win32_internal.h"

namespace platform {

std::u16string UpperCase(std::u16string_view text) {
  std::u16string out(text);
  if (!out.empty()) {
    CharUpperBuffW(reinterpret_cast<wchar_t*>(out.data()), static_cast<DWORD>(out.size()));
  }
  return out;
}

std::uint32_t AnsiCodePage() { return GetACP(); }

std::string EncodeText(std::u16string_view text, std::uint32_t codePage) {
  if (text.empty()) return std::string();
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  // No flags and no default character of our own: characters the code page
  // lacks are written by the system's best-fit and default-character rules.
  const int needed = WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string out(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(codePage, 0, wide, length, out.data(), needed, nullptr, nullptr);
  return out;
}

}  // namespace platform
