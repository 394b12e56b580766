// The charset classification of one file: the core decision of zscheck.
//
// Order of the tests, the first that decides wins: no readable file gives
// ckError; an empty file ckText; the RTF signature ckRtf; a byte-order mark
// ckUtf8Bom or ckUnicode; then the UTF-8 scan of the whole content gives
// ckUtf8 or ckText (see classify_stream.h).
//
// A file is streamed through a buffer of its thread that is reused for every
// file, so memory does not grow with file size. Without facts, reading stops
// as soon as the result is decided (a mark, or the first byte that breaks
// UTF-8); the result is the one that reading the whole file would give, for
// every file that does not change or fail while it is read. With facts, a
// file is read as far as file_facts.h says. A file of any size is read; one that
// turns out shorter than its size is ckError; bytes added after the size
// was taken are not read.
//
// Error contract: no failure to find, open or read a file escapes; that is
// the result ckError, as is a file passed over (TClassifyOptions::passOver).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "detect/charset_kind.h"
#include "detect/classify_ranges.h"
#include "detect/classify_stream.h"
#include "detect/file_facts.h"
#include "platform/directory.h"
#include "platform/file_identity.h"

// What a caller asks of a classification beyond the kind.
struct TClassifyOptions {
  // Also report what file_facts.h lists (see ClassifyStream); a file that
  // cannot be found or read has none.
  TFileFacts* facts = nullptr;
  // With the facts, also guess the code page of 8-bit text: a tree of small
  // 8-bit files pays more for that than for every other fact.
  bool guessCodePage = true;
  // The buffer to read through, kClassifyChunkSize + 3 bytes, one per
  // thread; null for the one of the program's main thread.
  std::uint8_t* buffer = nullptr;
  // Other readers that help with a large file (classify_ranges.h); null:
  // every file is streamed on the calling thread.
  RangeRunner* ranges = nullptr;
  // Files never read (the run's own outputs), by identity, whatever path
  // reached them; a file found to be one of them is not read, and
  // `passedOver` is set. A file that another handle holds without sharing
  // (Windows) is identified by its path.
  const std::vector<platform::FileIdentity>* passOver = nullptr;
  bool* passedOver = nullptr;
};

// Checks the path, reads the file and classifies it.
TCharsetKind ClassifyFile(const std::u16string& path, const TClassifyOptions& options = {});

// The same for `name`, which the listing of `directory` has just reported as
// a plain file (no link, no directory, no device); `path` is its full path.
// The existence tests that the listing already answered are not repeated,
// and the file is opened relative to the directory. Same result as
// ClassifyFile for a file that does not change meanwhile; a link that has
// taken the file's place since is judged as ClassifyFile judges it.
TCharsetKind ClassifyListedFile(const platform::Directory& directory, const std::u16string& name,
                                const std::u16string& path, const TClassifyOptions& options = {});

// Size of the buffer that files are read through.
inline constexpr std::size_t kClassifyChunkSize = 256 * 1024;
