// Win32 implementation of the console operations of the platform layer.
#include "common/exceptions.h"
#include "platform/win32/win32_internal.h"

namespace platform {

void WriteStandardOutput(const std::string& bytes) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    if (!WriteFile(out, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      throw EInOutError(u"Die Ausgabe kann nicht geschrieben werden.");
    }
    done += written;
  }
}

std::uint32_t ConsoleOutputCodePage() {
  // Decided at the first write: a console takes its own output code page,
  // a file or pipe the ANSI code page.
  static const std::uint32_t codePage =
      GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR ? GetConsoleOutputCP()
                                                                     : GetACP();
  return codePage;
}

}  // namespace platform
