// The platform layer: every operation of the operating system that the rest
// of zscheck relies on, named after what it delivers, one header per
// concept. This header only gathers them; include the one you use.
//
//   errors.h           SysError, the one error vocabulary
//   paths.h            the delimiter, full, literal and parent paths, extensions
//   text.h             upper-casing, code pages, encoding text
//   files.h            attributes, existence, reading a file, writing the log
//   file_replace.h     replacing a file's content whole, keeping the rest
//   file_identity.h    which file a path or a stream leads to, whatever its spelling
//   directory.h        directories of a walk, their identity, wildcard search
//   list_entry.h       the file a list entry names, and the path it is shown by
//   process.h          start-up, command line, current directory, own path
//   console_device.h   the console operations (Win32-shaped; POSIX emulates)
//   editor_services.h  window, shell, process, registry (Win32-shaped)
//   lossless_utf8.h    file-name bytes as UTF-16 and back (POSIX names)
//   write_loop.h       writing through a call that may take less
//
// Two implementations sit beside these headers and CMake compiles exactly
// one: win32/ calls the Win32 functions, posix/ delivers the same results on
// Linux. Nothing outside src/platform/ (and the test-only testing/) includes
// <windows.h> or a POSIX header; the logic above this layer is portable and
// is tested either for real or over the fakes that the abstract interfaces
// allow.
//
// Strings cross this layer as UTF-16 (std::u16string), as everywhere inside.
// The POSIX side turns file names into bytes losslessly (lossless_utf8.h),
// so a name that is not valid UTF-8 comes back as the same bytes; the Win32
// side passes names through. Each header states its own error contract.
#pragma once

#include "platform/console_device.h"
#include "platform/directory.h"
#include "platform/editor_services.h"
#include "platform/errors.h"
#include "platform/file_identity.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/list_entry.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
