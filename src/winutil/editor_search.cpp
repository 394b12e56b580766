// Where WordPad and Notepad are looked for. The places are those of a
// Windows installation, German ones included ("Zubehör" is the German
// "Accessories"), and are built as Windows paths on every target.
#include "winutil/editor_internal.h"
#include "winutil/editor_system.h"

namespace {

constexpr char16_t kListSeparator = u';';

}  // namespace

std::u16string AddTrailingBackslash(const std::u16string& text) {
  if (!text.empty() && text.back() == u'\\') return text;
  return text + u'\\';
}

std::u16string FindNotepad() {
  platform::EditorServices& os = EditorSystem();
  const std::u16string path =
      AddTrailingBackslash(os.EnvironmentVariable(u"SystemRoot")) + u"System32\\notepad.exe";
  if (EditorProgramExists(path)) return path;
  return SearchDirList(u"notepad.exe", os.EnvironmentVariable(u"path"));
}

std::u16string FindWordPad() {
  const std::u16string path = AddTrailingBackslash(EditorSystem().EnvironmentVariable(
                                  u"ProgramFiles")) +
                              u"Windows NT\\Accessories\\wordpad.exe";
  if (EditorProgramExists(path)) return path;
  return SearchDirList(u"WordPad.exe", WordPadSearchList());
}

std::u16string WordPadSearchList() {
  std::u16string list = u"c:\\Program Files (x86)\\Windows Nt\\Accessories\\;";
  list += EditorSystem().EnvironmentVariable(u"path");
  // The registry is asked once per piece, as each piece stands on its own.
  for (const char16_t* tail :
       {u"Windows Nt\\Zubehör\\", u"Windows Nt\\Accessories\\", u"Zubehör\\"}) {
    const std::u16string programFiles = GetProgramFilesDir();
    if (!programFiles.empty()) list += kListSeparator + programFiles + tail;
  }
  return list;
}

std::u16string SearchDirList(const std::u16string& Name, const std::u16string& DirList) {
  if (Name.empty()) return u"";
  std::size_t pos = 0;
  for (;;) {
    while (pos < DirList.size() && DirList[pos] == kListSeparator) ++pos;
    if (pos == DirList.size()) return u"";
    std::size_t end = DirList.find(kListSeparator, pos);
    if (end == std::u16string::npos) end = DirList.size();
    std::u16string candidate = DirList.substr(pos, end - pos);
    // "C:" names the current directory of drive C, so it takes no "\"
    // either; the bare Name is never tried, so the current directory is
    // searched only when the list names it.
    if (candidate.back() != u'\\' && candidate.back() != u':') candidate += u'\\';
    candidate += Name;
    if (EditorProgramExists(candidate)) return candidate;
    pos = end;
  }
}
