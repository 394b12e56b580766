// Starting a program on a file and waiting for it to end.
#include "common/ustring.h"
#include "winutil/editor_internal.h"
#include "winutil/editor_system.h"

namespace {

// How often a started process is asked whether it has ended.
constexpr std::uint32_t kProcessPollMilliseconds = 25;

// The program look-up's values: below 32 a failure code; 32 also stands for
// "a program was given" where no look-up took place.
constexpr std::uint32_t kLookUpSucceeded = 32;

}  // namespace

bool RunAndWait(const std::u16string& FileName, std::uint32_t& ExitCode,
                const std::u16string& ProgramPath, const std::u16string& Arguments,
                const std::u16string& Directory, bool Hide, std::uint32_t Timeout) {
  platform::EditorServices& os = EditorSystem();
  std::u16string exe;
  if (ProgramPath.empty()) {
    ExitCode = os.FindExecutableFor(FileName, exe);
    // The buffer comes back whole; the path ends at its first NUL.
    exe = exe.substr(0, exe.find(u'\0'));
  } else {
    exe = ProgramPath;
    ExitCode = kLookUpSucceeded;
  }
  // The look-up reports failure as a small value; the comparison is signed
  // as the value stands for a handle-sized result.
  if (static_cast<std::int32_t>(ExitCode) < static_cast<std::int32_t>(kLookUpSucceeded)) {
    return false;
  }

  // Arguments go in as they are: the caller quotes them as it needs. With
  // none the command line ends in one blank.
  const std::u16string commandLine =
      FormatText(u"%s %s %s", {QuoteIfSpaced(exe), QuoteIfSpaced(FileName), Arguments});
  platform::StartedProcess started;
  if (!os.StartProcess(exe, commandLine, Directory, Hide ? platform::kShowHide : platform::kShow,
                       started)) {
    ExitCode = started.error;
    return false;
  }

  bool result = false;
  if (WaitForProcessEnd(started.process, Timeout) &&
      os.ExitCodeProcess(started.process, ExitCode) && ExitCode == 0) {
    result = true;
  }
  os.CloseHandle(started.process);
  os.CloseHandle(started.thread);
  return result;
}

bool WaitForProcessEnd(platform::ProcessHandle Process, std::uint32_t Timeout) {
  platform::EditorServices& os = EditorSystem();
  const std::uint32_t start = os.TickCount();
  for (;;) {
    std::uint32_t code = 0;
    if (!os.ExitCodeProcess(Process, code)) return false;
    if (code != platform::kStillActive) return true;
    os.Sleep(kProcessPollMilliseconds);
    // Unsigned arithmetic keeps the elapsed time right across the tick
    // count's wrap after 49.7 days.
    const std::uint32_t elapsed = os.TickCount() - start;
    if (elapsed > Timeout) return false;
  }
}
