#include "detect/classify.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "detect/byte_order_mark.h"
#include "detect/file_read.h"
#include "detect/utf8_scan.h"
#include "platform/platform.h"

namespace {

// What the first bytes decide on their own, given at least min(4, size)
// bytes of a non-empty file.
std::optional<TCharsetKind> DecideByHead(const std::uint8_t* data, std::size_t available) {
  // RTF is pure ASCII by construction, so its signature must be tested before
  // the UTF-8 scan would call it Text; it comes before the marks, and no mark
  // begins with "{".
  if (available >= 4 && data[0] == 0x7B && data[1] == 0x5C && data[2] == 0x72 &&
      data[3] == 0x74) {
    return ckRtf;
  }
  // A mark decides on its own, whatever follows it.
  switch (FindByteOrderMark(data, available)) {
    case ByteOrderMark::kUtf8:
      return ckUtf8Bom;
    case ByteOrderMark::kUtf16LittleEndian:
    case ByteOrderMark::kUtf16BigEndian:
      return ckUnicode;
    case ByteOrderMark::kNone:
      break;
  }
  return std::nullopt;
}

// How many bytes at the end of a chunk begin a sequence that the chunk cuts
// off. Those bytes are carried into the next chunk, so that every chunk but
// the last ends on a sequence boundary and the scan of the parts agrees with
// the scan of the whole. Only a byte that can start a sequence is looked
// for; if the bytes before the cut are malformed, the scan finds that anyway.
std::size_t CutSequenceLength(const std::uint8_t* data, std::size_t size) {
  const std::size_t lowest = size > 3 ? size - 3 : 0;
  for (std::size_t i = size; i > lowest; --i) {
    const std::uint8_t b = data[i - 1];
    if (b >= 0x80 && b <= 0xBF) continue;  // a following byte: look further back
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return size - (i - 1) < length ? size - (i - 1) : 0;
  }
  return 0;
}

// The one buffer every file is read through, with room in front of it for
// the bytes carried over from the previous chunk.
std::uint8_t* ReadBuffer() {
  static const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kClassifyChunkSize + 4]);
  return buffer.get();
}

// Reads exactly `count` bytes; false when the file fails or ends first.
bool ReadFully(platform::InputFile& file, std::uint8_t* to, std::size_t count) {
  while (count > 0) {
    std::size_t got = 0;
    if (!file.Read(to, count, got) || got == 0) return false;
    to += got;
    count -= got;
  }
  return true;
}

TCharsetKind ClassifyOpenFile(platform::InputFile& file) {
  std::int64_t size = 0;
  if (!file.Size(size) || size < 0 || size > std::numeric_limits<std::int32_t>::max()) {
    return ckError;
  }
  if (size == 0) return ckText;

  std::uint8_t* const buffer = ReadBuffer();
  std::uint64_t remaining = static_cast<std::uint64_t>(size);
  std::size_t carried = 0;
  bool first = true;
  bool multiByte = false;
  while (remaining > 0) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kClassifyChunkSize));
    if (!ReadFully(file, buffer + carried, want)) return ckError;  // it became shorter
    remaining -= want;
    const std::size_t filled = carried + want;
    if (first) {
      first = false;
      if (const auto decided = DecideByHead(buffer, filled)) return *decided;
    }
    const std::size_t cut = remaining > 0 ? CutSequenceLength(buffer, filled) : 0;
    switch (DetectUtf8(buffer, filled - cut)) {
      case usOther:
        return ckText;  // decided: no need to read on
      case usUtf8:
        multiByte = true;
        break;
      case usAsciiOnly:
        break;
    }
    std::memmove(buffer, buffer + filled - cut, cut);
    carried = cut;
  }
  return multiByte ? ckUtf8 : ckText;
}

// A buffer that cannot be had is a file that cannot be read.
template <typename Open>
TCharsetKind OpenAndClassify(Open open) {
  try {
    platform::InputFile file;
    if (open(file) != platform::SysError::kNone) return ckError;
    return ClassifyOpenFile(file);
  } catch (const std::bad_alloc&) {
    return ckError;
  }
}

}  // namespace

TCharsetKind ClassifyBytes(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return ckText;
  if (const auto decided = DecideByHead(data, size)) return *decided;
  return DetectUtf8(data, size) == usUtf8 ? ckUtf8 : ckText;
}

TCharsetKind ClassifyFile(const std::u16string& path) {
  if (!IsExistingFile(path) || !PassesPathChecks(path)) return ckError;
  return OpenAndClassify([&](platform::InputFile& f) { return f.Open(path); });
}

TCharsetKind ClassifyListedFile(const std::u16string& path) {
  if (!PassesSyntaxChecks(path)) return ckError;
  return OpenAndClassify([&](platform::InputFile& f) { return f.OpenListed(path); });
}
