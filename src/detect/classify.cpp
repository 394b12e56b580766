#include "detect/classify.h"

#include <vector>

#include "detect/byte_order_mark.h"
#include "detect/file_read.h"
#include "detect/utf8_scan.h"

TCharsetKind ClassifyBytes(const std::uint8_t* data, std::size_t size) {
  // Nothing to look at: an empty file is plain text.
  if (size == 0) return ckText;
  // RTF is pure ASCII by construction, so the signature must be tested before
  // the UTF-8 scan would call it Text; it comes before the marks as well, and
  // the marks never begin with "{".
  if (size >= 4 && data[0] == 0x7B && data[1] == 0x5C && data[2] == 0x72 &&
      data[3] == 0x74) {
    return ckRtf;
  }
  // A mark decides on its own, whatever follows it.
  switch (FindByteOrderMark(data, size)) {
    case ByteOrderMark::kUtf8:
      return ckUtf8Bom;
    case ByteOrderMark::kUtf16LittleEndian:
    case ByteOrderMark::kUtf16BigEndian:
      return ckUnicode;
    case ByteOrderMark::kNone:
      break;
  }
  // Only now the whole content: UTF-8 needs a multi-byte character and no
  // byte that breaks the table; ASCII and everything else is Text.
  return DetectUtf8(data, size) == usUtf8 ? ckUtf8 : ckText;
}

TCharsetKind ClassifyFile(const std::u16string& path) {
  if (!IsExistingFile(path)) return ckError;
  std::vector<std::uint8_t> content;
  try {
    if (!TryReadFileBytes(path, content)) return ckError;
  } catch (const std::bad_alloc&) {
    return ckError;  // a buffer of the file's size could not be had
  }
  return ClassifyBytes(content.data(), content.size());
}
