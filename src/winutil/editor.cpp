#include "winutil/editor.h"

#include "common/ustring.h"
#include "platform/paths.h"
#include "winutil/editor_internal.h"
#include "winutil/editor_system.h"
#include "winutil/foreground.h"

namespace {

// How often a raised window is looked for again while waiting for it to go.
constexpr std::uint32_t kWindowPollMilliseconds = 10;

}  // namespace

bool OpenInEditor(const std::u16string& FileName, bool Wait) {
  if (!EditorFileExists(FileName)) return false;

  const std::u16string notepad = FindNotepad();
  const std::u16string wordPad = FindWordPad();

  // An editor already showing a file of this name is raised instead of
  // starting a second one: WordPad's title, then Notepad's ("Editor" in
  // German), then Notepad's with unsaved changes.
  const std::u16string name = platform::FileNamePart(FileName);
  for (const std::u16string& title :
       {name + u" - WordPad", name + u" - Editor", u"*" + name + u" - Editor"}) {
    if (ActivateWindowByTitle(title, Wait)) return true;
  }

  // WordPad is preferred whenever both are present; Notepad stands in for
  // it, and the shell's program for both.
  if (EditorProgramExists(wordPad)) return LaunchEditor(wordPad, FileName, Wait);
  if (EditorProgramExists(notepad)) return LaunchEditor(notepad, FileName, Wait);
  return OpenWithShell(FileName, Wait);
}

bool ActivateWindowByTitle(const std::u16string& Title, bool Wait) {
  platform::EditorServices& os = EditorSystem();
  platform::WindowHandle window = os.FindWindowByTitle(Title);
  if (window == platform::kNoWindow) return false;
  ForceForegroundWindow(window);
  while (Wait && window != platform::kNoWindow) {
    os.Sleep(kWindowPollMilliseconds);
    window = os.FindWindowByTitle(Title);
  }
  return true;
}

bool LaunchEditor(const std::u16string& EditorPath, const std::u16string& FileName, bool Wait) {
  if (!Wait) {
    // The shell's answer is not examined: the user sees whether the editor
    // came up, and the program has nothing better to offer if it did not.
    EditorSystem().ShellExecuteFile(u"open", QuoteIfSpaced(EditorPath), QuoteIfSpaced(FileName),
                                    platform::kShowNormal);
    return true;
  }
  std::uint32_t exitCode = 0;
  const bool ok = RunAndWait(FileName, exitCode, EditorPath, u"", u"", false, kInfiniteTimeout);
  return ok && exitCode == 0;
}

bool OpenWithShell(const std::u16string& FileName, bool Wait) {
  if (!Wait) {
    EditorSystem().ShellExecuteFile(u"open", QuoteIfSpaced(FileName), u"", platform::kShowNormal);
    return true;
  }
  std::uint32_t exitCode = 0;
  const bool ok = RunAndWait(FileName, exitCode, u"", u"", u"", false, kInfiniteTimeout);
  return ok && exitCode == 0;
}

std::u16string QuoteIfSpaced(const std::u16string& Text) {
  if (Text.find(u' ') == std::u16string::npos) return Text;
  std::u16string quoted = u"\"";
  for (char16_t c : Text) {
    quoted += c;
    if (c == u'"') quoted += u'"';
  }
  quoted += u'"';
  return quoted;
}
