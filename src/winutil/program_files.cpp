// The Program Files directory from the registry, and the WOW64 question that
// decides which view of the registry to read it from.
#include "common/exceptions.h"
#include "winutil/editor_internal.h"
#include "winutil/editor_system.h"

namespace {

constexpr std::uint32_t kKeyRead = 0x20019;          // KEY_READ
constexpr std::uint32_t kKeyReadWow64Key = 0x20119;  // KEY_READ | KEY_WOW64_64KEY

}  // namespace

std::u16string GetProgramFilesDir() {
  // A 32-bit process on 64-bit Windows would otherwise read the redirected
  // 32-bit view, which names "Program Files (x86)".
  const std::uint32_t access = IsWindows64() ? kKeyReadWow64Key : kKeyRead;
  const platform::RegistryValue value = EditorSystem().ReadMachineRegistryValue(
      u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", u"ProgramFilesDir", access);
  if (!value.keyOpened || !value.valueFound || value.size == 0) return u"";
  if (value.type != platform::kRegString && value.type != platform::kRegExpandString) {
    throw EOSError(u"Ungültiger Datentyp für 'ProgramFilesDir'");
  }
  // Stored text need not end in a NUL, and may hold more after one.
  std::u16string text = value.data.substr(0, value.data.find(u'\0'));
  if (!text.empty()) text = AddTrailingBackslash(text);
  return text;
}

bool IsWindows64() {
  const platform::Wow64Answer answer = EditorSystem().QueryWow64();
  // Systems before Windows XP SP2 have no such function and no WOW64.
  if (!answer.functionFound) return false;
  if (!answer.callSucceeded) throw EOSError(u"IsWindows64: bad process handle");
  return answer.isWow64;
}
