// Preloaded into zscheck by the end-to-end tests (LD_PRELOAD, Linux only) to
// make chosen calls of the C library fail or to change the tree at a chosen
// moment of the walk. The faults stand in ZSCHECK_FAULTS (faults.h):
//
//   enomem:NAME[:N]       NAME fails with ENOMEM, the first N times (every
//                         time without N): "dir" for opendir and fdopendir,
//                         "newlocale"
//   swap:ENTRY:TARGET     just before ENTRY (the last name of a path) is
//                         first opened or looked at, it is renamed to
//                         ENTRY.moved and a symbolic link to TARGET takes its
//                         place
//   write0                a write to standard output writes nothing and
//                         reports 0 bytes
//   slowopen:MS           every open of a file to read waits MS
//                         milliseconds first, as on a slow share
//   nothread:N            pthread_create fails with EAGAIN from its Nth
//                         call on, as at the process's limit of threads
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <optional>
#include <string>

#include "faults.h"

namespace {

// The value of a fault, "*" for one that stands alone, "" for one not
// asked for.
std::string Fault(const char* kind) {
  const std::optional<std::string> value = faults::Value(kind);
  if (!value) return std::string();
  return value->empty() ? "*" : *value;
}

// True when this call of NAME is to fail with ENOMEM.
bool OutOfMemory(const char* name, int& calls) {
  const std::string fault = Fault("enomem");
  if (fault.empty()) return false;
  const std::size_t colon = fault.find(':');
  if (fault.substr(0, colon) != name) return false;
  ++calls;
  if (colon != std::string::npos && calls > atoi(fault.c_str() + colon + 1)) return false;
  errno = ENOMEM;
  return true;
}

void SwapBeforeOpen(int dirFd, const char* path) {
  static bool done = false;
  if (done) return;
  const std::string fault = Fault("swap");
  const std::size_t colon = fault.find(':');
  if (colon == std::string::npos) return;
  const std::string entry = fault.substr(0, colon);
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const std::string where = name;
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (entry != name) return;
  done = true;
  const int saved = errno;
  const std::string moved = where + ".moved";
  renameat(dirFd, where.c_str(), dirFd, moved.c_str());
  symlinkat(fault.c_str() + colon + 1, dirFd, where.c_str());
  errno = saved;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void SlowOpen(int flags) {
  if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_DIRECTORY) != 0) return;
  const std::string fault = Fault("slowopen");
  if (fault.empty()) return;
  const long ms = atol(fault.c_str());
  const struct timespec wait = {ms / 1000, (ms % 1000) * 1000000};
  nanosleep(&wait, nullptr);
}

int OpenAt(int dirFd, const char* path, int flags, va_list args) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) mode = static_cast<mode_t>(va_arg(args, int));
  SwapBeforeOpen(dirFd, path);
  SlowOpen(flags);
  using OpenAtFn = int (*)(int, const char*, int, ...);
  static OpenAtFn next = Next<OpenAtFn>("openat");
  return next(dirFd, path, flags, mode);
}

}  // namespace

extern "C" {

int openat(int dirFd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenAt(dirFd, path, flags, args);
  va_end(args);
  return fd;
}

int openat64(int dirFd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenAt(dirFd, path, flags, args);
  va_end(args);
  return fd;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenAt(AT_FDCWD, path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenAt(AT_FDCWD, path, flags, args);
  va_end(args);
  return fd;
}

int stat(const char* path, struct stat* st) {
  SwapBeforeOpen(AT_FDCWD, path);
  static auto next = Next<int (*)(const char*, struct stat*)>("stat");
  return next(path, st);
}

DIR* opendir(const char* path) {
  static int calls = 0;
  SwapBeforeOpen(AT_FDCWD, path);
  if (OutOfMemory("dir", calls)) return nullptr;
  static auto next = Next<DIR* (*)(const char*)>("opendir");
  return next(path);
}

DIR* fdopendir(int fd) {
  static int calls = 0;
  if (OutOfMemory("dir", calls)) return nullptr;
  static auto next = Next<DIR* (*)(int)>("fdopendir");
  return next(fd);
}

locale_t newlocale(int mask, const char* name, locale_t base) {
  static int calls = 0;
  if (OutOfMemory("newlocale", calls)) return static_cast<locale_t>(0);
  static auto next = Next<locale_t (*)(int, const char*, locale_t)>("newlocale");
  return next(mask, name, base);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* arg) {
  static std::atomic<int> calls{0};
  const long from = faults::Number("nothread");
  if (from > 0 && ++calls >= from) return EAGAIN;
  using CreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static auto next = Next<CreateFn>("pthread_create");
  return next(thread, attr, start, arg);
}

ssize_t write(int fd, const void* data, size_t size) {
  if (fd == STDOUT_FILENO && !Fault("write0").empty()) return 0;
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  return next(fd, data, size);
}

}  // extern "C"
