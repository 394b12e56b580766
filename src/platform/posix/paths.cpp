// POSIX implementation of the paths of the platform layer. A full path is
// formed from the text alone, as GetFullPathNameW forms it: no link is
// followed and nothing needs to exist.
#include "platform/lossless_utf8.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace platform {

std::string PathBytes(const std::u16string& path) { return EncodeLosslessUtf8(path); }

FullPathResult FullPath(const std::u16string& path) {
  FullPathResult result;
  std::u16string joined;
  if (!path.empty() && path[0] == u'/') {
    joined = path;
  } else {
    joined = CurrentDirectory() + u'/' + path;
  }
  // Resolve "." and ".." by the text alone, as GetFullPathNameW does: no
  // link is followed, and ".." never climbs above the root.
  std::u16string out;
  std::size_t i = 0;
  while (i < joined.size()) {
    while (i < joined.size() && joined[i] == u'/') ++i;
    std::size_t end = joined.find(u'/', i);
    if (end == std::u16string::npos) end = joined.size();
    const std::u16string_view segment(joined.data() + i, end - i);
    if (segment.empty() || segment == u".") {
      // nothing
    } else if (segment == u"..") {
      const std::size_t cut = out.rfind(u'/');
      out.erase(cut == std::u16string::npos ? 0 : cut);
    } else {
      out += u'/';
      out += segment;
    }
    i = end;
  }
  if (out.empty()) out.push_back(u'/');
  if (joined.back() == u'/' && out.back() != u'/') out += u'/';
  result.path = std::move(out);
  return result;
}

}  // namespace platform
