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
  // A character the code page lacks is "?", never its best fit: best fit
  // turns a fullwidth reverse solidus into "\", a fullwidth quotation mark
  // into '"' and, in 932, the yen sign into "\", so that a line would name
  // another path or forge a separator or a quote. UTF-8 holds every
  // character; the few code pages that refuse these arguments (ISO 2022,
  // GB 18030) convert by their own rules.
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  const char* question = "?";
  int needed = WideCharToMultiByte(codePage, flags, wide, length, nullptr, 0, question, nullptr);
  if (needed <= 0 && (GetLastError() == ERROR_INVALID_FLAGS ||
                      GetLastError() == ERROR_INVALID_PARAMETER)) {
    flags = 0;
    question = nullptr;
    needed = WideCharToMultiByte(codePage, flags, wide, length, nullptr, 0, nullptr, nullptr);
  }
  if (needed <= 0) return std::string();
  std::string out(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(codePage, flags, wide, length, out.data(), needed, question, nullptr);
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
