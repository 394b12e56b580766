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

void AppendText(std::string& out, std::u16string_view text, std::uint32_t codePage) {
  out += EncodeText(text, codePage);
}

namespace {

// The text of `bytes` in a code page; false when `strict` and a byte
// sequence is not valid there.
bool Decode(std::string_view bytes, UINT codePage, bool strict, std::u16string& text) {
  text.clear();
  if (bytes.empty()) return true;
  const int length = static_cast<int>(bytes.size());
  const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
  const int needed = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
  if (needed <= 0) return false;
  text.resize(static_cast<std::size_t>(needed));
  MultiByteToWideChar(codePage, flags, bytes.data(), length,
                      reinterpret_cast<wchar_t*>(text.data()), needed);
  return true;
}

}  // namespace

std::u16string DecodeNames(std::string_view bytes) {
  std::u16string text;
  if (!Decode(bytes, CP_UTF8, true, text)) Decode(bytes, CP_ACP, false, text);
  return text;
}

}  // namespace platform
