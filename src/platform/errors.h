// The one error vocabulary of the platform layer.
//
// Error contract: this header defines the values every other platform
// header reports. A routine that reports success as a result gives a
// SysError and stays silent otherwise; its out-values are defined only when
// it gives kNone. The POSIX side maps errno to these values at the call.
#pragma once

#include <cstdint>

namespace platform {

// The reasons the logic above tells apart. Values are those of Win32's
// GetLastError(); any other failure keeps its own value on Windows and becomes
// kOther (or the closest value below) on POSIX.
enum class SysError : std::uint32_t {
  kNone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kNotReady = 21,
  kSharingViolation = 32,
  kBadNetPath = 53,
  kBadNetName = 67,
  kDiskFull = 112,
  kInvalidName = 123,
  kBadPathname = 161,
  kFilenameTooLong = 206,
  kCantResolveFilename = 1921,  // a chain of links that never ends
  kOther = 0xFFFF,
};

}  // namespace platform
