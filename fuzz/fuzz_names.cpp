// Names through the lossless conversion: every byte string comes back as
// itself, and what a name decodes to encodes to the same name. A result line
// built from any name stays one line.
#include <cstdint>
#include <string>

#include "app/result_lines.h"
#include "platform/lossless_utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = DecodeLosslessUtf8(bytes);
  if (EncodeLosslessUtf8(text) != bytes) __builtin_trap();
  if (DecodeLosslessUtf8(EncodeLosslessUtf8(text)) != text) __builtin_trap();
  const std::u16string line = ResultLine(ckText, text);
  for (char16_t c : line) {
    if (c < 0x20) __builtin_trap();
  }
  return 0;
}
