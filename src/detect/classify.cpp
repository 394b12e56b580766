#include "detect/classify.h"

#include <limits>
#include <new>
#include <optional>

#include "detect/file_read.h"
#include "platform/directory.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

class FileSource final : public ByteSource {
 public:
  explicit FileSource(platform::InputFile& file) : file_(file) {}
  bool ReadFully(std::uint8_t* to, std::size_t count) override {
    while (count > 0) {
      std::size_t got = 0;
      if (!file_.Read(to, count, got) || got == 0) return false;
      to += got;
      count -= got;
    }
    return true;
  }

 private:
  platform::InputFile& file_;
};

// Bytes at any offset of an open file, for the ranges of a large one.
class FilePositions final : public PositionalSource {
 public:
  explicit FilePositions(platform::InputFile& file) : file_(file) {}
  bool ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t count) override {
    while (count > 0) {
      std::size_t got = 0;
      if (!file_.ReadAt(offset, to, count, got) || got == 0) return false;
      to += got;
      offset += got;
      count -= got;
    }
    return true;
  }

 private:
  platform::InputFile& file_;
};

// The buffer the program's main thread reads every file through (each
// reader thread brings its own, TClassifyOptions::buffer), with room for the
// bytes carried from one chunk to the next. Static rather than allocated:
// only the pages a read touches are ever mapped, and a run that reads one
// small file pays no allocation and no release of a quarter of a megabyte.
std::uint8_t* ReadBuffer() {
  alignas(64) static std::uint8_t buffer[kClassifyChunkSize + 3];
  return buffer;
}

// True when the file that `open` reached is one the options pass over.
bool PassedOver(const platform::InputFile& file, platform::SysError opened,
                const std::u16string& path, const TClassifyOptions& options) {
  if (options.passOver == nullptr || options.passOver->empty()) return false;
  std::optional<platform::FileIdentity> identity;
  if (opened == platform::SysError::kNone) {
    identity = file.Identity();
  } else if (opened == platform::SysError::kSharingViolation) {
    identity = platform::IdentifyFile(path);
  }
  if (!identity) return false;
  for (const platform::FileIdentity& output : *options.passOver) {
    if (output == *identity) return true;
  }
  return false;
}

// Memory that runs out anywhere on the way to the content (the path checks
// build paths too) fails this one file, not the run.
template <typename Check, typename Open>
TCharsetKind CheckOpenAndClassify(const std::u16string& path, Check check, Open open,
                                  const TClassifyOptions& options) {
  TFileFacts* const facts = options.facts;
  if (facts != nullptr) *facts = TFileFacts{};
  const auto failed = [facts](TReadFailure failure) {
    if (facts != nullptr) {
      *facts = TFileFacts{};
      facts->failure = failure;
    }
    return ckError;
  };
  try {
    if (!check()) return failed(TReadFailure::kNotFound);
    platform::InputFile file;
    const platform::SysError opened = open(file);
    // Identified once it is open, so that every path to it counts; never
    // read.
    if (PassedOver(file, opened, path, options)) {
      if (options.passedOver != nullptr) *options.passedOver = true;
      return ckError;
    }
    if (opened == platform::SysError::kFileNotFound || opened == platform::SysError::kPathNotFound) {
      return failed(TReadFailure::kNotFound);
    }
    if (opened != platform::SysError::kNone) return failed(TReadFailure::kAccessDenied);
    std::int64_t size = 0;
    // Any size: the file is streamed, never held whole.
    if (!file.Size(size) || size < 0) return failed(TReadFailure::kReadFailed);
    FileSource source(file);
    FilePositions positions(file);
    std::uint8_t* const buffer = options.buffer != nullptr ? options.buffer : ReadBuffer();
    const auto length = static_cast<std::uint64_t>(size);
    TCharsetKind kind;
    if (options.ranges != nullptr && length >= kRangedFileSize) {
      kind = ClassifyRanges(length, positions, *options.ranges, buffer, kClassifyChunkSize,
                            kRangeSize, facts, options.guessCodePage);
    } else {
      kind = ClassifyStream(length, source, buffer, kClassifyChunkSize, facts, &positions,
                            options.guessCodePage);
    }
    // A file that failed while it was read has no facts to tell.
    if (kind == ckError) return failed(TReadFailure::kReadFailed);
    return kind;
  } catch (const std::bad_alloc&) {
    return failed(TReadFailure::kReadFailed);
  }
}

}  // namespace

TCharsetKind ClassifyFile(const std::u16string& path, const TClassifyOptions& options) {
  // The path checks end with the existence test, so it is not asked twice.
  return CheckOpenAndClassify(path, [&] { return PassesPathChecks(path); },
                              [&](platform::InputFile& f) { return f.Open(path); }, options);
}

TCharsetKind ClassifyListedFile(const platform::Directory& directory, const std::u16string& name,
                                const std::u16string& path, const TClassifyOptions& options) {
  bool becameLink = false;
  const TCharsetKind kind = CheckOpenAndClassify(
      path, [&] { return PassesSyntaxChecks(path); },
      [&](platform::InputFile& f) {
        const platform::SysError error = f.OpenListed(directory, name);
        becameLink = error == platform::SysError::kCantResolveFilename;
        return error;
      },
      options);
  // A link put in the file's place since it was listed is judged as a
  // listed link is.
  return becameLink ? ClassifyFile(path, options) : kind;
}
