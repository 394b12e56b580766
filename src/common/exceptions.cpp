#include "common/exceptions.h"

#include "common/lossless_utf8.h"

Exception::Exception(std::u16string message)
    : message_(std::move(message)), what_(EncodeLosslessUtf8(message_)) {}
