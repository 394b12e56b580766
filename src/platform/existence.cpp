// The existence test for a file path, built on the attribute, open and
// look-up calls of files.h, and so the same on every system.
#include "platform/files.h"

namespace platform {

bool IsExistingFile(const std::u16string& path) {
  const Attributes attributes = ReadAttributes(path);
  if (attributes.valid) {
    const bool isDirectory = attributes.bits & kAttrDirectory;
    if (!(attributes.bits & kAttrReparsePoint)) return !isDirectory;
    // A link to a directory is no file; a link to a file must lead somewhere.
    if (isDirectory) return false;
    const SysError opened = ProbeOpenForRead(path);
    return opened == SysError::kNone || opened == SysError::kSharingViolation;
  }
  switch (attributes.error) {
    case SysError::kFileNotFound:
    case SysError::kPathNotFound:
    case SysError::kInvalidName:
      return false;
    default:
      // Locked or not accessible: the directory listing still knows it.
      return LookUpEntry(path) == EntryLookup::kFile;
  }
}

}  // namespace platform
