// Byte-order marks at the start of a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

enum class ByteOrderMark { kNone, kUtf8, kUtf16LittleEndian, kUtf16BigEndian };

// The first of EF BB BF, FF FE, FE FF (in this order) with which the buffer
// begins. A buffer shorter than a mark never matches it, and FF FE 00 00 (the
// UTF-32 mark) counts as the UTF-16 little-endian one.
ByteOrderMark FindByteOrderMark(const std::uint8_t* data, std::size_t size);
