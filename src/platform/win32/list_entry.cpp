// Win32 implementation of list entries: the full path, "." and ".."
// resolved in the text as the system resolves them when it opens the path.
#include "platform/list_entry.h"

#include "platform/paths.h"

namespace platform {

ListEntryPath ResolveListEntry(const std::u16string& entry, const std::u16string&, bool) {
  ListEntryPath result;
  result.shown = FullPath(entry).path;
  result.open = result.shown;
  return result;
}

}  // namespace platform
