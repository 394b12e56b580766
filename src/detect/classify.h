// The charset classification of one file: the core decision of zscheck.
//
// ClassifyFile never fails for a file that is missing, locked or unreadable:
// that is the result ckError. Only exhaustion of memory after the content has
// been read passes to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "detect/charset_kind.h"

// The decision on content that has been read completely.
TCharsetKind ClassifyBytes(const std::uint8_t* data, std::size_t size);

// Reads the file at `path` and classifies it.
TCharsetKind ClassifyFile(const std::u16string& path);
