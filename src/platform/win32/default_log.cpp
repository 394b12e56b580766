// Win32 implementation of the default log's place: beside the program,
// wherever it was unpacked, as the help text says.
#include "platform/paths.h"
#include "platform/process.h"

namespace platform {

std::u16string DefaultLogPath() { return ReplaceExtension(ProgramPath(), u".log"); }

void PrepareLogFolder(const std::u16string&) {}

}  // namespace platform
